// The host's stand-ins for the services the library reaches through the global
// access and the factory. Each holds state a test can set and records the calls it
// got ("Name(arg, ...)"), so that a test can script the host and assert on what the
// library asked. Services whose operations the library does not call yet are empty;
// they grow as the library comes to call them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/com.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/ca_intf.h"
#include "frame/business_object.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/rdcj_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/host/tax_nsr_intf.h"
#include "frame/host/ui_manager_intf.h"
#include "frame/scope.h"
#include "hostapp/error_info.h"
#include "hostapp/sample_world.h"
#include "hostapp/settings_store.h"

namespace vvhost {

using vv::ComPtr;

// The calls a stand-in got, in order, each written "Name(arg, ...)".
class CallLog {
 public:
  void Note(const std::string& name, const std::vector<std::string>& args = {});
  const std::vector<std::string>& Calls() const { return calls_; }
  // How many calls of name (any arguments) were recorded.
  int Count(const std::string& name) const;
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};

template <class I>
class StandIn : public vv::Implements<vv::RefCountedObject, I>, public CallLog {};

// The host's message loop as the library runs it between the steps of a long
// operation: while installed, each run is counted (a client would pump its window
// messages there). One hook per process; the destructor removes it.
class MessageLoopHook {
 public:
  MessageLoopHook();
  ~MessageLoopHook();
  MessageLoopHook(const MessageLoopHook&) = delete;
  MessageLoopHook& operator=(const MessageLoopHook&) = delete;

  int Runs() const { return runs_; }

 private:
  static void Run(void* context);
  int runs_ = 0;
};

// Messages are recorded ("ShowMessage(text, flags)", "ShowMessageEx(text, kind)",
// "Confirm(question, flags)") and kept in order, never shown; ShowMessageEx is
// answered with messageAnswer as if the user had pressed that button, Confirm with
// the front of confirmAnswers (taken off) and confirmAnswer once they are used up.
class UIManager final : public StandIn<vv::IUIManager> {
 public:
  void ShowMessage(const std::string& text, int flags) override;
  int ShowMessageEx(const std::string& text, int kind) override;
  int Confirm(const std::string& question, int flags) override;
  // A recording progress view; each one made is kept in progressViews.
  ComPtr<vv::IProgressView> NewProgressView() override;

  std::vector<ComPtr<vv::IProgressView>> progressViews;
  std::vector<std::string> messages;
  int messageAnswer = 1;
  std::vector<int> confirmAnswers;
  int confirmAnswer = 1;
};
// The sub-application's identity and folders. A folder is made when it is asked
// for; SetHome puts all of them under one home folder. Without one, the first
// folder asked for makes a fresh folder of this object's own (mkdtemp, never a
// name another user could have made first), removed with it; raises
// vv::Exception when none can be made.
class SubAppInfo final : public StandIn<vv::ISubAppInfo> {
 public:

  std::string GetAppDir() override;
  std::string GetWorkDir() override;
  std::string GetUpgradeDir() override;
  std::string GetVersion() override;
  std::string GetCode() override;
  std::string GetName() override;
  std::string GetDataDir() override;
  bool IsNSGL() override;
  // From the user store of stores; def without one.
  std::string ReadUserValue(const std::string& section, const std::string& ident, const std::string& def) override;
  std::string GetSubAppCode() override;
  // The system settings Paths/ClientDir and Paths/CommonDir when set, else
  // clientDir and commonDir.
  std::string GetClientDir() override;
  std::string GetCommonDir() override;
  // From the system store of stores; def without one.
  std::string ReadSysValue(const std::string& section, const std::string& ident, const std::string& def) override;
  // Into the user store of stores; nothing without one. Raises when the store
  // did not keep it.
  void WriteUserValue(const std::string& section, const std::string& ident, const std::string& value) override;
  std::string GetSubAppDir() override;

  // home/App/, home/Work/, home/Upgrade/, home/Data/ and home/SubApp/; the client
  // folder is the home itself and the common folder home/Common/.
  void SetHome(const std::string& home);

  std::string appDir, workDir, upgradeDir, dataDir, clientDir, commonDir, subAppDir;
  std::string version = "2.2.0";
  std::string code = "ZIZUR";
  std::string name = "代扣代缴";
  bool nsgl = false;  // tax-management mode
  std::shared_ptr<SettingsStores> stores;

 private:
  std::string Folder(const char* call, const std::string& dir);
  // The folders under a fresh folder of this object's own, unless a home is set.
  void EnsureHome();

  vv::TempPath ownHome_;
};

// The read-only switches, kept in the switches store under section "Switches",
// ident the switch's name. The library never writes them; tests and the host do
// with Set.
class SysConfig final : public StandIn<vv::ISysConfig> {
 public:
  explicit SysConfig(std::shared_ptr<SettingsStores> stores) : stores(std::move(stores)) {}

  bool IsKORT() override { return Switch("IsKORT", "KORT"); }
  bool IsSBMMCheckOn() override { return Switch("IsSBMMCheckOn", "SBMMCheck"); }
  bool IsEpportalEnv() override { return Switch("IsEpportalEnv", "IsEpportalEnv"); }
  bool CanSelectCompany() override { return Switch("CanSelectCompany", "CanSelectCompany"); }
  bool IsKjywrFileRequired() override { return Switch("IsKjywrFileRequired", "KjywrFileRequired"); }
  // Recorded as "GetMediaFileName()"; answers mediaFileName.
  std::string GetMediaFileName() override;

  std::string mediaFileName = "media_registration.dat";
  // The menu switches are off, and the numbers 1, 0 and 0, until set.
  int MenuVariant() override { return Number("MenuVariant", 1); }
  int SwitchMenu220() override { return Number("SwitchMenu220", 0); }
  int NSGLMenuLimit() override { return Number("NSGLMenuLimit", 0); }
  bool SwitchMenu104_02() override { return Switch("SwitchMenu104_02", "SwitchMenu104_02"); }
  bool SwitchMenu104_05() override { return Switch("SwitchMenu104_05", "SwitchMenu104_05"); }
  bool SwitchMenu101_02_03() override { return Switch("SwitchMenu101_02_03", "SwitchMenu101_02_03"); }
  bool SwitchMenu101_02_02() override { return Switch("SwitchMenu101_02_02", "SwitchMenu101_02_02"); }
  bool SwitchMenu105_06() override { return Switch("SwitchMenu105_06", "SwitchMenu105_06"); }
  bool SwitchMenu117_01_01() override { return Switch("SwitchMenu117_01_01", "SwitchMenu117_01_01"); }
  bool SwitchMenu101_02_01_17() override { return Switch("SwitchMenu101_02_01_17", "SwitchMenu101_02_01_17"); }
  bool SwitchMenu101_02_06() override { return Switch("SwitchMenu101_02_06", "SwitchMenu101_02_06"); }
  bool SwitchHideMenu101_02_01_16() override {
    return Switch("SwitchHideMenu101_02_01_16", "SwitchHideMenu101_02_01_16");
  }
  bool SwitchHideMenu101_02_06_01() override {
    return Switch("SwitchHideMenu101_02_06_01", "SwitchHideMenu101_02_06_01");
  }
  bool SwitchTaxItemReport() override { return Switch("SwitchTaxItemReport", "SwitchTaxItemReport"); }

  void Set(const std::string& name, bool on);
  // A number switch, kept as its decimal text.
  void SetNumber(const std::string& name, int value);

  std::shared_ptr<SettingsStores> stores;

 private:
  bool Switch(const char* call, const char* name);
  // The stored decimal text, or def when there is none or it is no number.
  int Number(const char* name, int def);
};

// The user settings store over the settings file's user table.
class UserConfig final : public StandIn<vv::IUserConfig> {
 public:
  explicit UserConfig(std::shared_ptr<SettingsStores> stores) : stores(std::move(stores)) {}

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) override;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
  // The text under section "Menus", ident "HiddenMenus".
  std::string GetHiddenMenus() override;

  std::shared_ptr<SettingsStores> stores;
};

// What the declaration stand-ins read of the host's context at each call: the
// database (none while the host has none) and the current company's KJYWRID.
struct DeclareContext {
  std::function<ComPtr<vv::IDBMechanism>()> db;
  std::function<int()> companyId;
};

// One declaration record, a row of SBZB.
class DeclareInfo final : public StandIn<vv::IDeclareInfo> {
 public:
  std::string GetSDYF() override { return sdyf; }
  std::string GetFormCode() override { return bblb; }
  void Reset() override;
  int GetStatus() override { return sbbz; }

  int kjywrid = 0;
  std::string sdyf, bblb;
  int sbcs = 1;   // declaration count
  int sbbz = 0;   // declaration status
};

class DeclareInfos final : public StandIn<vv::IDeclareInfos> {
 public:
  explicit DeclareInfos(std::function<std::string()> currentMonth) : currentMonth_(std::move(currentMonth)) {}

  int Count() override { return static_cast<int>(records.size()); }
  int Find(const std::string& sdyf, const std::string& formCode) override;
  ComPtr<vv::IDeclareInfo> Get(int index) override;
  ComPtr<vv::IDeclareInfo> Lookup(const std::string& sdyf, const std::string& formCode) override;
  ComPtr<vv::IDeclareInfo> CreateDeclare(const std::string& formCode, int status, int count,
                                         const std::string& sdyf, int flag1, int flag2) override;
  void Clear() override;

  // The index of that very record, -1 when it is not in the list.
  int IndexOf(vv::IDeclareInfo* record) const;

  int kjywrid = 0;
  std::vector<ComPtr<DeclareInfo>> records;

 private:
  std::function<std::string()> currentMonth_;
};

// The declaration service over SBZB and SBCB of the host's database.
class SBInfo final : public StandIn<vv::ISBInfo> {
 public:
  explicit SBInfo(DeclareContext context);

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  // Reads the current company's records from SBZB; without an income month it
  // takes the month of the clock's date. The record being edited stays current
  // when the company's records hold its month and form.
  void Init() override;
  std::string GetSDYF() override;
  void SetSDYF(const std::string& month) override;
  ComPtr<vv::IDeclareInfo> GetCurrentDeclare() override;
  void SetCurrentDeclare(vv::IDeclareInfo* record) override;
  ComPtr<vv::IDeclareInfos> GetDeclareInfos() override;
  int SaveDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) override;
  int DeleteDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) override;
  int GetDeclareState() override;
  // The distinct months of the current company's rows of SBZB, newest first, as
  // stored ("yyyyMM"); recorded as "GetMonths(fmt, flag)". "" without a database.
  std::string GetMonths(const std::string& fmt, bool flag) override;
  // Recorded as "GetFFYF()"; answers ffyf.
  std::string GetFFYF() override;
  ComPtr<vv::IDeclareInfos> GetDeclareInfoList() override;
  // From SBZB; loadResult when it is not 0, touching nothing.
  int LoadDeclareInfos(vv::IDeclareInfos* list, const std::string& sdyf, int kjywrid) override;
  // The current company's record of the month made and stored as SaveDeclare
  // stores it; updateMonthResult when it is not 0, touching nothing.
  int UpdateMonth(const std::string& sdyf, const std::string& ffyf, const std::string& formCode) override;
  // The records of SB0603, SB0611 and SB0636 of the month made and stored as
  // SaveDeclare stores them; createResult when it is not 0, touching nothing.
  int CreateSBRecord(const std::string& sdyf, int flag, int unused) override;

  // Stores a record of the current company, month and form at once (a fixture's
  // declaration), with one SBCB row per item code; answers it.
  ComPtr<DeclareInfo> AddStored(const std::string& month, const std::string& formCode,
                                const std::vector<std::string>& itemCodes = {});

  std::string sdyf;
  std::string ffyf;  // the issue month
  ComPtr<vv::IDeclareInfo> current;
  ComPtr<DeclareInfos> infos;
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  // Non-zero: SaveDeclare or DeleteDeclare answers it with scriptedError, touching nothing.
  int saveResult = 0;
  int deleteResult = 0;
  int loadResult = 0;
  int updateMonthResult = 0;
  int createResult = 0;
  int declareState = 0;
  std::string scriptedError = "申报信息保存失败。";

 private:
  // Runs sql with the record's key bound (:ID, :SDYF, :BBLB, :SBCS, :SBBZ); False
  // with the reason in the error record.
  bool Run(const std::string& sql, const DeclareInfo& record);
  DeclareInfo* Own(vv::IDeclareInfo* record);
  // A record of the current company made on another list of this service
  // (GetDeclareInfoList), which SaveDeclare takes into the service's own list once
  // stored; none for any other record or when the list holds that month and form.
  DeclareInfo* Adoptable(vv::IDeclareInfo* record);
  // A record deleted inside a transaction goes back into the list at index when,
  // once the transaction has ended, the database still holds its row.
  void RestoreIfStillStored(const ComPtr<DeclareInfo>& record, size_t index);

  DeclareContext context_;
};
// --- the tax bureau's file transactions ---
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

// A code table: names by code.
class CodeDict final : public StandIn<vv::ICodeDict> {
 public:
  std::string GetName(const std::string& code) override;

  std::map<std::string, std::string> names;
};

class CodeDictOption final : public StandIn<vv::ICodeDictOption> {
 public:
  bool GetOptionValue() override { return value; }

  bool value = false;
};

class CodeDictService final : public StandIn<vv::ICodeDictService> {
 public:
  CodeDictService();

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  ComPtr<vv::ICodeDict> GetJJLXDict() override;
  ComPtr<vv::ICodeDict> GetHYDict() override;
  ComPtr<vv::ICodeDictOption> GetCodeDictOption() override;
  int Reload(int flag) override;

  ComPtr<CodeDict> jjlx;
  ComPtr<CodeDict> hy;
  ComPtr<CodeDictOption> option;
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  int reloadResult = 0;
};

// Usage statistics: every record kept as key and value.
class RDCJManager final : public StandIn<vv::IRDCJManager> {
 public:
  void Record(const std::string& key, const std::string& value) override;

  std::vector<std::pair<std::string, std::string>> records;
};

// The manager of one form's tax items of one item code (SDXM). Saving with
// "SAVETYPE=CANCELFFYF;" removes the item's SBCB row of the month "DELSDYF" in the
// host's database, so that a cancelled month can be seen and rolled back.
class TaxItemManager final : public vv::BusinessObjectImpl<vv::ITaxItemManager>, public CallLog {
 public:
  TaxItemManager(DeclareContext context, std::string formCode, std::string itemCode)
      : formCode(std::move(formCode)), itemCode(std::move(itemCode)), context_(std::move(context)) {}

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  void Refresh() override;
  // Recorded as "Save(kind, params)".
  int Save(int kind, const std::string& params, vv::IProgressView* progress) override;
  std::string GetName() override { return name; }
  std::string GetSDXM() override { return itemCode; }

  std::string formCode, itemCode;
  std::string name;  // the report's display name
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  // Non-zero: Save answers it with saveError in the error record, touching nothing.
  int saveResult = 0;
  std::string saveError = "税目保存失败。";
  // Every Save and Refresh of every tax-item manager of one host, in order.
  std::shared_ptr<std::vector<std::string>> journal;

 private:
  DeclareContext context_;
};

class TaxNsrManager final : public StandIn<vv::ITaxNsrManager> {
 public:
  TaxNsrManager();

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  ComPtr<vv::IItems> GetNsrList() override { return nsrList; }
  int Reload(const std::string& sdyf) override;
  int Load(std::string& params, vv::IProgressView* progress) override;
  void Init() override;
  int SetSDYF(const std::string& sdyf) override;

  // Fills the list with count taxpayers.
  void FillNsrList(int count);

  ComPtr<vv::IItems> nsrList;
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  std::string sdyf;                  // the month of the last SetSDYF or Reload
  // How many taxpayers a successful Load or Reload finds for a month (none: 0).
  std::map<std::string, int> taxpayersByMonth;
  int reloadResult = 0;
  int loadResult = 0;
  int setSDYFResult = 0;
};

// A list of tax-item managers.
class TaxItemManagers final : public vv::TItemsImpl<vv::ITaxItemManagers> {
 public:
  // Counted in updates.
  void Update() override { ++updates; }

  int updates = 0;
};

// Report services: each getter answers what the test put in its slot (none at first).
class ReportManageService final : public StandIn<vv::IReportManageService> {
 public:
  ComPtr<vv::ITaxItemManagers> GetSB0603TaxItemList() override;
  ComPtr<vv::ITaxItemManager> GetSB0603TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetRegionalTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSB0611TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSB0636TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetAgentOptionTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSwitchedTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetMenuSwitchedTaxItemManager() override;
  // The manager put under id's text form in byId, or none.
  ComPtr<vv::ITaxItemManager> GetTaxItemManager(const vv::Guid& id) override;

  ComPtr<vv::ITaxItemManagers> sb0603List;
  ComPtr<vv::ITaxItemManager> sb0603, regional, sb0611, sb0636, agentOption, switched, menuSwitched;
  std::map<std::string, ComPtr<vv::ITaxItemManager>> byId;

 private:
  ComPtr<vv::ITaxItemManager> Slot(const char* name, const ComPtr<vv::ITaxItemManager>& slot);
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
