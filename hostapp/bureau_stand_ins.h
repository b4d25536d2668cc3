// The host's stand-ins for the tax bureau and the checks a real host asks of it:
// the file transactions (head, transaction, the scripted network manager), the
// declaration-password check and Shanghai's certificate check. The bureau's JSON
// services are hostapp/json_bureau.h.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/host/ca_intf.h"
#include "frame/host/net_intf.h"
#include "hostapp/error_info.h"
#include "hostapp/sample_world.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// The bureau's transactions the sample answers are kept for, each answered from
// its folder of SampleBureauDir(): enterprise information, the rule files' update
// list and the identity check.
inline constexpr const char* kEnterpriseInfoTransaction = "6002";
inline constexpr const char* kRuleUpdateTransaction = "6021";
inline constexpr const char* kIdentityCheckTransaction = "6046";

// A transaction's head. Each field is recorded as set ("SetKJYWRBM(code)");
// the password is kept for the scripted bureau to read (Password()) and recorded
// only as "SetPassword(<hidden>)".
class NetTransHead final : public StandIn<vv::INetTransHead> {
 public:
  void SetPassword(const std::string& password) override;
  void SetKJYWRBM(const std::string& code) override { Field("SetKJYWRBM", code); }
  void SetDJXHFlag(const std::string& flag) override { Field("SetDJXHFlag", flag); }
  void SetDJXH(const std::string& serial) override { Field("SetDJXH", serial); }
  void SetZGSWJG(const std::string& code) override { Field("SetZGSWJG", code); }
  void SetDZBSZH(const std::string& account) override { Field("SetDZBSZH", account); }
  void SetExtParams(const std::string& params) override { Field("SetExtParams", params); }
  void SetDJXHGHBZ(int flag) override { Field("SetDJXHGHBZ", std::to_string(flag)); }
  const std::string& Password() const { return password_; }
  // The value last set by the setter named, "" when it was not called.
  std::string Value(const std::string& setter) const;

 private:
  void Field(const char* setter, const std::string& value);

  std::string password_;
  std::map<std::string, std::string> fields_;
};

// One transaction: its request with the files to send, its answer files and its head.
class NetTransaction final : public StandIn<vv::INetTransaction> {
 public:
  explicit NetTransaction(std::string code);
  ComPtr<vv::INetRequest> GetRequest() override { return request; }
  ComPtr<vv::INetFileItems> GetResponseFiles() override { return responses; }
  ComPtr<vv::INetTransHead> GetHead() override { return head; }

  std::string code;
  ComPtr<vv::INetRequest> request;
  ComPtr<vv::INetFileItems> responses;
  ComPtr<NetTransHead> head = vv::Make<NetTransHead>();
};

// The tax bureau, scripted: the answer files of code C are the regular files of
// answerDir/C, in the order of their names, handed out where they lie (a test
// prepares them); a file named "RESULT" there is no answer but the bureau's
// script: its first line is the result Execute answers, its second the message
// (UTF-8). Every Execute is recorded with the code, the head's fields and each
// attachment's name and bytes as they stood when it ran, so that a test asserts
// on what was sent; when requestDir is set each attachment is also kept there
// as "<arrival>_<code>_<name>" for a person to read, numbered on from the files
// the folder holds. onExecute (when set) sees
// the transaction as the bureau gets it; a result put under the code in results
// makes Execute fail with it and errorMsg, handing out no files.
class NetManager final : public StandIn<vv::INetManager> {
 public:
  struct SentFile {
    std::string name;      // the name the bureau sees
    std::string fileName;  // the local path given
    std::string bytes;     // the content read at Execute; empty when unreadable
  };
  struct Request {
    std::string code;
    std::vector<SentFile> files;
    std::vector<std::string> head;  // the head's calls, in order
  };

  // Recorded as "NewTransaction(code)"; the transaction is kept in transactions.
  ComPtr<vv::INetTransaction> NewTransaction(const std::string& code) override;
  // Recorded as "Execute(code)".
  int Execute(vv::INetTransaction* transaction) override;
  ComPtr<vv::IErrorInfo> GetLastError() override { return lastError; }
  // Recorded as "TestConnection()"; answers connectionResult.
  int TestConnection() override;

  std::string answerDir;
  // code -> the folder of its answers, in place of answerDir/code.
  std::map<std::string, std::string> answerFolders;
  // When set, a code without a folder in answerFolders that the world answers is
  // answered from the world's folder <code>/<answer> of the taxpayer the head's
  // KJYWRBM names (an unknown one: the world's refusal).
  std::shared_ptr<const SampleWorld> world;
  std::string requestDir;
  int connectionResult = 0;
  std::map<std::string, int> results;  // code -> failing result
  std::string errorMsg = "网络连接失败。";
  std::vector<Request> requests;
  std::vector<ComPtr<NetTransaction>> transactions;
  std::function<void(const NetTransaction&)> onExecute;
  ComPtr<ErrorInfo> lastError = vv::Make<ErrorInfo>();

 private:
  // sent's files kept under requestDir, when it is set.
  void KeepRequest(const Request& sent) const;
  // Where the answer files of transaction lie: its folder of answerFolders, else
  // the world's answer of the taxpayer asked, else answerDir/<code>.
  std::filesystem::path AnswerFolder(const NetTransaction& transaction, const Request& sent) const;
};
// The sample bureau's answers kept with the sources: <dir>/<code>/<answer>/, each
// answer folder what NetManager hands out for one exchange (6002: "one",
// "several", "branches", "nohead"; 6046: "pass", "fail<code>", "failminus1").
std::string SampleBureauDir();
// The declaration-password check, which a real host asks of the bureau: answers
// checkResult with message, or raises raiseText when set. Recorded as
// "CheckSBMM(<n chars>, KJYWRBM of the current company)" (never the password) and
// "EndSBMMCheck(1|0)".
class CAManager final : public StandIn<vv::ICAManager> {
 public:
  int CheckSBMM(const std::string& password, std::string& message) override;
  void EndSBMMCheck(bool done) override;

  // The current company as the check sees it (none: the code is left out).
  std::function<std::string()> currentCode;
  int checkResult = 0;
  std::string message = "申报密码错误。";
  std::string raiseText;
};


class SHCAManager final : public StandIn<vv::ISHCAManager> {
 public:
  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  // Records the company's KJYWRBM (empty without one) and answers checkResult.
  int SecurityCheck(vv::IKjywrInfo* company, vv::IProgressView* view) override;

  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  int checkResult = 0;
};

}  // namespace vvhost
