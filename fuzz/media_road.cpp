// The media registration file as the withholding-agent manager reads it: the
// sections of the input (cut at NUL bytes) are its members, made into a media file
// under the home's key as the bureau hands one out, which the manager deciphers,
// unzips and reads member by member (the update list, a rule file, the enterprise
// archive and files). Sections: the media head "SB_HEAD.xml", the update list
// "gxlb.xml", the rule file "rule_1001.xml", the enterprise archive's head and its
// "kjywrjbxx.xml", and "qyxgxx.xml". A refused file has a reason, and no
// deciphered or unpacked copy stays in the host's temporary folder.
#include <filesystem>

#include "frame/host/revenue_info_intf.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/base_funcs.h"
#include "hostapp/media_file.h"
#include "withholding/dkdj_mgr_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  vvfuzz::FuzzHome();
  vvhost::GlobalAccess& global = vvfuzz::FuzzHost().Global();
  const std::vector<std::string> s = vvfuzz::Sections(vvfuzz::AsText(data, size), 6);
  const std::string head = vvfuzz::WriteInput("SB_HEAD.xml", s[0]);
  const std::string list = vvfuzz::WriteInput("gxlb.xml", s[1]);
  const std::string rule = vvfuzz::WriteInput("rule_1001.xml", s[2]);
  const fs::path inner = fs::path(vvfuzz::FuzzDir()) / "qyjbxx";
  fs::create_directories(inner);
  const std::string innerHead = vvfuzz::WriteInput("qyjbxx/SB_HEAD.xml", s[3]);
  const std::string enterprise = vvfuzz::WriteInput("qyjbxx/kjywrjbxx.xml", s[4]);
  const std::string related = vvfuzz::WriteInput("qyxgxx.xml", s[5]);
  const std::string media = vvfuzz::FuzzDir() + "/media.dat";
  std::string error;
  if (!vvhost::MakeMediaFile(media, {"qyjbxx.zip=" + innerHead + "," + enterprise, related, head, list, rule},
                             global.fileKey, error))
    vvfuzz::Fail("the media file cannot be made: " + error);

  vv::ComPtr<vv::TDKDJManager> manager = vv::Make<vv::TDKDJManager>();
  vv::ComPtr<vv::IRevenueInfos> rules = manager->CreateRevenueInfos("");
  if (!rules) vvfuzz::Fail("no rule-file list");
  rules->SetRegMode(1);
  rules->SetRegFile(media);
  if (manager->FetchRevenueInfos(rules.get(), "", nullptr) == -1 && manager->GetErrorInfo()->GetErrorMsg().empty())
    vvfuzz::Fail("a media file refused without a reason");
  std::error_code ec;
  for (const auto& left : fs::directory_iterator(global.baseFuncs->GetTempDir(), ec))
    vvfuzz::Fail("a copy stayed in the temporary folder: " + left.path().string());
  global.baseFuncs->ClearCalls();
  vvfuzz::ResetHost();
  return 0;
}
