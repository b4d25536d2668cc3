// The tax bureau's JSON services as the sample host offers them: each service code
// is answered from a sample answer kept in the repository
// (hostapp/bureau/json/<code>/<name>.json, the answer "one" unless a script names
// another), and a test or vvhost scripts failures per code: a non-zero result with
// its error, an answer text of its own (empty, broken JSON, members of the wrong
// type).
//
// Every request is kept under the home in Bureau/requests/<code>_<n>.json (n the
// arrival order over all codes and runs on that home, from 0001), owner-only, with every member that
// carries a password or a ticket replaced by "***"; a request that is no JSON is
// kept as a note without its text. The bureau never traces or logs a request.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/net_intf.h"
#include "hostapp/error_info.h"
#include "hostapp/sample_world.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// The bureau's JSON services a command of the host scripts by name, each answered
// from its folder of sample answers (hostapp/bureau/json/<code>/): the filing
// periods, and the company list by taxpayer number and by ticket.
inline constexpr const char* kFilingPeriodService = "J027";
inline constexpr const char* kCompanyListByTaxNoService = "J034";
inline constexpr const char* kCompanyListByTicketService = "J035";

class JsonRequest final : public StandIn<vv::IJsonRequest> {
 public:
  explicit JsonRequest(std::string code) : code(std::move(code)) {}
  // Recorded as "SetRequest(<n bytes>)", never with the text.
  void SetRequest(const std::string& json) override;
  std::string GetResponse() override { return response; }

  std::string code;
  std::string request;
  std::string response;
};

class JsonService final : public StandIn<vv::IJsonService> {
 public:
  // What Execute does for one code.
  struct Script {
    std::string answer = "one";  // the sample answer's name
    bool ownText = false;        // answer with text instead of a sample
    std::string text;
    int result = 0;              // non-zero: Execute answers it with errorMsg
    int errorCode = 1;
    std::string errorMsg = "网络连接失败。";
  };
  // One request as the bureau got it; the text as sent, for tests to read (never
  // written anywhere).
  struct Sent {
    std::string code;
    std::string text;
  };

  JsonService();

  // Recorded as "NewRequest(code)".
  ComPtr<vv::IJsonRequest> NewRequest(const std::string& code) override;
  // Recorded as "Execute(code)". Keeps the masked request, then answers the
  // script's result with the sample or the script's text; a sample that cannot be
  // read is a failure (-1) with the reason.
  int Execute(vv::IJsonRequest* request) override;
  ComPtr<vv::IErrorInfo> GetLastError() override { return lastError; }

  // When set, a code without a script is answered from the sample world when the
  // world answers it: J027 per form and period from its deadlines (none known:
  // the answer "no_data"), a code of its taxpayers with the answer of the taxpayer
  // the request names (member "nsrsbh", else "djxh", else the holder of a
  // "ticket"); an unknown taxpayer gets the world's refusal, as a failed Execute
  // (-1) with the refusal's "msg".
  std::shared_ptr<const SampleWorld> world;

  // Requests are kept under home/Bureau/requests/ from now on (none: not kept).
  void SetHome(const std::string& home) { requestDir = home.empty() ? "" : home + "Bureau/requests/"; }

  std::string answerDir;   // holds <code>/<name>.json
  std::string requestDir;  // ends in '/'; empty: requests are not kept
  std::map<std::string, Script> scripts;
  std::vector<Sent> sent;
  // When set, sees each request as the bureau gets it, before it is answered.
  std::function<void(const JsonRequest&)> onExecute;
  // The path of each request kept, in order.
  std::vector<std::string> kept;
  ComPtr<ErrorInfo> lastError = vv::Make<ErrorInfo>();

 private:
  static constexpr const char* kNoDeadlineAnswer = "no_data";

  // <code>_<n>.json under requestDir, n one more than the highest number kept there.
  std::string NextKeptPath(const std::string& code) const;
  // The sample answer name of request's code as its response; False with the
  // reason in lastError when there is none.
  bool ReadSampleAnswer(JsonRequest& request, const std::string& name);
  // request answered from world (result: what Execute answers); False when the
  // world does not answer its code.
  bool AnswerFromWorld(JsonRequest& request, int& result);
};

// text with the value of every member whose name holds "password" or "ticket"
// (ASCII case ignored), at any depth, replaced by "***"; compact. A text that is
// no JSON gives "(请求不是JSON文本，未保存内容)".
std::string MaskJsonRequest(const std::string& text);

}  // namespace vvhost
