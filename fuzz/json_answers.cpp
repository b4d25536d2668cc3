// The bureau's JSON answers: the JSON layer's reading and writing, and the
// company-list answer read into company records as the download reads it.
#include "company/dkdj_company_download_impl.h"
#include "company/dkdj_pre_login.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/json_bureau.h"
#include "support/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHost();
  const std::string_view text = vvfuzz::AsText(data, size);

  // What the layer reads, it writes out and reads back the same (invalid UTF-8 aside).
  vv::Json value;
  std::string error;
  if (vv::TryParseJson(text, value, error)) {
    const std::string dumped = vv::DumpJson(value);
    vv::Json again;
    if (!vv::TryParseJson(dumped, again, error)) vvfuzz::Fail("written JSON does not read: " + error);
    if (vv::DumpJson(again) != dumped) vvfuzz::Fail("written JSON reads back otherwise");
  } else if (error.empty()) {
    vvfuzz::Fail("JSON refused without a reason");
  }

  // The company list of a download.
  vv::ComPtr<vvhost::JsonRequest> request = vv::Make<vvhost::JsonRequest>("J034");
  request->response = std::string(text);
  vv::ComPtr<vv::TDKDJRegisteInfo> info = vv::Make<vv::TDKDJRegisteInfo>();
  info->SetRegisteMode(static_cast<uint8_t>(size % 3));
  vv::ComPtr<vv::TDKDJCompanyDownLoader> downloader = vv::Make<vv::TDKDJCompanyDownLoader>();
  vv::ComPtr<vv::IKjywrInfos> companies;
  const int result = downloader->PhraseResponse(info.get(), request.get(), companies);
  if (result == -1 && downloader->GetErrorInfo()->GetErrorMsg().empty())
    vvfuzz::Fail("an answer refused without a reason");
  vvfuzz::ResetHost();
  return 0;
}
