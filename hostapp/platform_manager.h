// The host's stand-in for the client platform and its enterprise portal: tests
// script the portal's companies and clerks, the current company, product, region,
// folders, menus and the results of switches and registrations, and read back every
// call the library made (its name and arguments as text).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/platform_intf.h"
#include "hostapp/password_encoder.h"

namespace vvhost {

using vv::ComPtr;

// A record of named text fields, as the portal hands them out and takes them back.
class PlatformRecord final : public vv::Implements<vv::RefCountedObject, vv::IPlatformRecord> {
 public:
  PlatformRecord() = default;
  explicit PlatformRecord(std::map<std::string, std::string> fields) : fields_(std::move(fields)) {}

  std::string GetValue(const std::string& name, int flags) override;
  void SetValue(const std::string& name, const std::string& value) override;

  const std::map<std::string, std::string>& Fields() const { return fields_; }

 private:
  std::map<std::string, std::string> fields_;
};

// One company as the portal holds it.
struct PortalCompany {
  std::string companyId;  // the portal's id, decimal text; also the company key
  std::string nsrsbh;     // the taxpayer number it is registered under (QYSBH)
  std::string swdjzh;     // tax registration number; the taxpayer number when empty
  std::string qymc;       // name
  std::string djxh;       // registration serial, field QYDJXH of its record
  std::string clerkId;    // its tax clerk, empty when it has none
};

// One call the library made: the operation's name and its arguments as text
// (Booleans "True"/"False", integers in decimal, in-out texts as they came in).
struct PlatformCall {
  std::string name;
  std::vector<std::string> args;
  // "Name(a, b, c)".
  std::string Text() const;
};

// A record the library wrote (WriteRecord or WriteVO).
struct WrittenRecord {
  std::string operation;
  std::string companyKey;
  std::map<std::string, std::string> fields;
};

class PlatformManager final : public vv::Implements<vv::RefCountedObject, vv::IPlatformManager> {
 public:
  // The password key starts as a fresh random one; a host with settings puts the
  // installation's key (LoadPasswordKey) in its place.
  PlatformManager();

  std::string GetPortalDir() override;
  std::string GetProductDir(const std::string& productCode) override;
  void SetFrameCaption(int index, const std::string& caption) override;
  ComPtr<vv::IPlatformRecord> NewRecord() override;
  bool WriteRecord(const std::string& companyKey, vv::IPlatformRecord* record) override;
  bool GetSFSSSwitch() override;
  bool WriteVO(const std::string& companyKey, vv::IPlatformRecord* record) override;
  std::string GetCurrentXZQHDM() override;
  std::string GetCurrentSWDJZH() override;
  std::string GetCurrentNSRSBH() override;
  std::string GetCurrentQYMC() override;
  std::string GetCompanyKey() override;
  std::string GetCompanyName() override;
  bool GetCompanyList(std::vector<std::string>& list) override;
  ComPtr<vv::IPlatformRecord> GetCurrentVO() override;
  bool IsMultiCompany() override;
  std::string GetCompanyId(const std::string& taxNo) override;
  std::vector<std::string> GetAllMenus() override;
  void SetMenusVisible(const std::string& codes, bool visible) override;
  void GetSubAppCodes(std::vector<std::string>& codes) override;
  std::string GetFuncState(const std::string& group) override;
  int CallFunc(const std::string& group, const std::string& funcCode, std::string& params) override;
  void SetCurrentCompany(int companyId, const std::string& subAppCode) override;
  int SwitchCompanyContext(const std::string& taxNo) override;
  int TaxNoChanged(const std::string& newTaxNo, const std::string& oldTaxNo, std::string& message) override;
  int GetBsyUser(std::string& clerkId, std::string& text1, std::string& text2, std::string& text3,
                 std::string& params) override;
  int AddBsyUser(const std::string& mobile, const std::string& text1, const std::string& displayName,
                 const std::string& code, const std::string& text2, const std::string& companyId,
                 std::string& clerkId, std::string& params) override;
  int AddCompany(const std::string& text, const std::string& clerkId, const std::string& taxNo,
                 const std::string& companyName, const std::string& six, std::string& companyId,
                 std::string& params) override;
  int DeleteCompany(const std::string& companyId, const std::string& text, const std::string& clerkId,
                    std::string& params) override;
  int RegisterDeclareAccount(const std::string& companyId, const std::string& taxNo, const std::string& six,
                             std::string& params, int flag) override;
  std::string GetProductCode() override;
  bool IsVQT() override;
  bool IsVQT2() override;
  int GetTaxBureau() override;
  std::string EncodePassword(const std::string& password) override;
  bool ShowOnlineHelps(const std::string& target, int arg) override;
  void SetParam(std::string& params, const std::string& key, const std::string& value) override;
  std::string GetStartParam(const std::string& key) override;
  int RunChangeTool(const std::string& oldTaxNo, const std::string& newTaxNo, std::string& params) override;
  int GetUpgradeError(std::string& text) override;

  // --- the script ------------------------------------------------------------------
  // The portal's companies; AddCompany and DeleteCompany change them.
  void AddPortalCompany(PortalCompany company) { companies_.push_back(std::move(company)); }
  const std::vector<PortalCompany>& PortalCompanies() const { return companies_; }
  // Makes the company of that taxpayer number current (empty: none); False, with
  // nothing changed, when the number is unknown.
  bool SetCurrent(const std::string& nsrsbh);
  const PortalCompany* Current() const;

  void SetPortalDir(std::string dir) { portalDir_ = std::move(dir); }
  void SetProductDir(const std::string& productCode, std::string dir) { productDirs_[productCode] = std::move(dir); }
  void SetRegion(std::string xzqhdm) { region_ = std::move(xzqhdm); }
  void SetProductCode(std::string code) { productCode_ = std::move(code); }
  void SetVQT(bool vqt, bool vqt2) { vqt_ = vqt, vqt2_ = vqt2; }
  void SetTaxBureau(int bureau) { taxBureau_ = bureau; }
  void SetMultiCompany(bool multi) { multiCompany_ = multi; }
  void SetSFSSSwitch(bool on) { sfssSwitch_ = on; }
  void SetMenus(std::vector<std::string> codes) { menus_ = std::move(codes); }
  void SetSubAppCodes(std::vector<std::string> codes) { subAppCodes_ = std::move(codes); }
  void SetFuncState(const std::string& group, std::string state) { funcStates_[group] = std::move(state); }
  // What CallFunc of group and code answers into its parameters.
  void SetFuncAnswer(const std::string& group, const std::string& funcCode, std::string params);
  void SetStartParam(const std::string& key, std::string value) { startParams_[key] = std::move(value); }
  void SetUpgradeError(int code, std::string text) { upgradeErrorCode_ = code, upgradeErrorText_ = std::move(text); }
  // The salt EncodePassword derives with; an empty key makes EncodePassword
  // answer "" (a platform that cannot encode).
  void SetPasswordKey(std::string key) { passwordKey_ = std::move(key); }
  // The rounds of EncodePassword's derivation (the home's setting; tests lower it).
  void SetPasswordIterations(int iterations) { passwordIterations_ = iterations; }
  // The company list cannot be read from now on (False) or again (True).
  void SetCompanyListReadable(bool readable) { companyListReadable_ = readable; }
  // Forces the result of the named operation (SwitchCompanyContext, AddBsyUser,
  // AddCompany, DeleteCompany, RegisterDeclareAccount, TaxNoChanged, RunChangeTool;
  // WriteRecord, WriteVO and ShowOnlineHelps take 0 as False): a non-zero code
  // refuses and changes nothing. ClearResult puts the portal's own outcome back.
  void SetResult(const std::string& operation, int result) { results_[operation] = result; }
  void ClearResult(const std::string& operation) { results_.erase(operation); }

  // --- what the library did --------------------------------------------------------
  const std::vector<PlatformCall>& Calls() const { return calls_; }
  // The calls of one operation, in order.
  std::vector<PlatformCall> CallsOf(const std::string& name) const;
  // The names of the calls, in order.
  std::vector<std::string> CallNames() const;
  // The position of the first call of name, -1 when there is none.
  int CallIndex(const std::string& name) const;
  void ClearCalls() { calls_.clear(); }
  const std::vector<WrittenRecord>& WrittenRecords() const { return written_; }
  // The caption last set at index, empty when none.
  std::string FrameCaption(int index) const;
  // False when the last SetMenusVisible for code hid it; menus start visible.
  bool MenuVisible(const std::string& code) const;

 private:
  void Record(const char* name, std::vector<std::string> args);
  std::optional<int> Forced(const std::string& operation) const;
  PortalCompany* FindByTaxNo(const std::string& taxNo);
  bool Write(const char* operation, const std::string& companyKey, vv::IPlatformRecord* record);

  std::string passwordKey_;
  int passwordIterations_ = kDefaultPasswordIterations;
  std::vector<PortalCompany> companies_;
  int current_ = -1;
  int nextCompanyId_ = 1001;
  int nextClerkId_ = 1;
  std::string portalDir_ = "/opt/portal/";
  std::map<std::string, std::string> productDirs_;
  std::string region_;
  std::string productCode_ = "93";
  bool vqt_ = false;
  bool vqt2_ = false;
  int taxBureau_ = 1;
  bool multiCompany_ = false;
  bool sfssSwitch_ = false;
  bool companyListReadable_ = true;
  std::vector<std::string> menus_;
  std::map<std::string, bool> menuVisible_;
  std::vector<std::string> subAppCodes_;
  std::map<std::string, std::string> funcStates_;
  std::map<std::string, std::string> funcAnswers_;
  std::map<std::string, std::string> startParams_;
  int upgradeErrorCode_ = 0;
  std::string upgradeErrorText_;
  std::map<std::string, int> results_;
  std::map<int, std::string> captions_;
  std::vector<PlatformCall> calls_;
  std::vector<WrittenRecord> written_;
};

}  // namespace vvhost
