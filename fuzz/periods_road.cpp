// The filing-period query (J027) as a whole road: the request for a form and a tax
// period, and the bureau's answer read for the form's deadline. Piece 1: the form
// code; piece 2: the period; the rest: the answer. A refused answer has a reason,
// a deadline is only answered on success, and the request is JSON that reads back.
#include "frame/error_info.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/json_bureau.h"
#include "support/json.h"
#include "withholding/dkdj_mgr_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHome();
  vvhost::GlobalAccess& global = vvfuzz::FuzzHost().Global();
  const std::vector<std::string> p = vvfuzz::Pieces(vvfuzz::AsText(data, size), 3);
  vvhost::JsonService::Script& script = global.jsonService->scripts["J027"];
  script.ownText = true;
  script.text = p[2];

  vv::ComPtr<vv::TDKDJManager> manager = vv::Make<vv::TDKDJManager>();
  std::string deadline = "unset";
  manager->GetZQXX(p[0], p[1], deadline);
  const int code = manager->GetErrorInfo()->GetErrorCode();
  if (code != 0 && manager->GetErrorInfo()->GetErrorMsg().empty()) vvfuzz::Fail("a query refused without a reason");
  if (code != 0 && !deadline.empty()) vvfuzz::Fail("a refused query answered a deadline");
  for (const vvhost::JsonService::Sent& sent : global.jsonService->sent) {
    vv::Json request;
    std::string error;
    if (!vv::TryParseJson(sent.text, request, error)) vvfuzz::Fail("a request is no JSON: " + error);
  }
  global.jsonService->sent.clear();
  global.jsonService->ClearCalls();
  vvfuzz::ResetHost();
  return 0;
}
