// The enterprise-information answer files: the enterprise XML (as unpacked from
// the archive), "qyxgxx.xml" and "tfdw.xml", the three sections of the input
// (cut at NUL bytes), read into a fresh company record.
#include "frame/error_info.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/base_funcs.h"
#include "withholding/kjywr_answer_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvhost::Host& host = vvfuzz::FuzzHost();
  static const bool ready = [&] {
    host.Global().baseFuncs->tempDir = vvfuzz::FuzzDir() + "/tmp";
    return true;
  }();
  (void)ready;
  const std::vector<std::string> s = vvfuzz::Sections(vvfuzz::AsText(data, size), 3);
  const std::vector<std::string> files = {vvfuzz::WriteInput("qyjbxx.xml", s[0]),
                                          vvfuzz::WriteInput("qyxgxx.xml", s[1]),
                                          vvfuzz::WriteInput("tfdw.xml", s[2])};
  vv::ComPtr<vv::IKjywrInfo> record = host.Global().kjywrManager->NewKjywrInfo();
  vv::TSelectCompanyEvent chooseFirst = [](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
    if (list && list->GetCount() > 0) chosen = list->Get(0);
  };
  vv::ComPtr<vv::IErrorInfo> errorInfo = vv::NewErrorInfo();
  const int result = vv::TKjywrAnswerFiles(errorInfo, chooseFirst).GetKjywrInfoByFiles(files, record.get());
  if (result != 0 && errorInfo->GetErrorMsg().empty()) vvfuzz::Fail("the answer refused without a reason");
  host.Global().baseFuncs->ClearCalls();
  vvfuzz::ResetHost();
  return 0;
}
