/*
 * Answers the client's calls from fields that the host or a test sets beforehand, noting each call
 * by name first. Settings, database and current company are shared state: several parts hold the
 * settings stores themselves, while the declaration parts read the database and company through
 * the functions of Context(). Host registers the services with its factory as it is constructed;
 * Home::Attach later puts in the real database and settings, and Home::AttachStandalone adds the
 * tax-item managers and a current company.
 */
#include "hostapp/global_access.h"

#include "frame/exceptions.h"
#include "frame/host/ca_intf.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/db_upgrade_intf.h"
#include "frame/host/rdcj_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/tax_nsr_intf.h"

namespace vvhost {

namespace {

std::shared_ptr<SettingsStores> InMemorySettings() {
  std::string error;
  return std::shared_ptr<SettingsStores>(SettingsStores::Open(":memory:", error));
}

}  // namespace

// Members are initialised in the order the header declares them, not in the order of this list, so
// settings must stay declared before sysConfig and userConfig, which copy it. sbInfo is given
// Context() while current, declared further down, does not exist yet; the context's functions may
// therefore be called only once construction is over.
GlobalAccess::GlobalAccess()
    : settings(InMemorySettings()),
      ui(vv::Make<UIManager>()),
      baseFuncs(vv::Make<BaseFuncs>()),
      businFuncs(vv::Make<BusinFuncs>()),
      subAppInfo(vv::Make<SubAppInfo>()),
      sysConfig(vv::Make<SysConfig>(settings)),
      userConfig(vv::Make<UserConfig>(settings)),
      sbInfo(vv::Make<SBInfo>(Context())),
      netManager(vv::Make<NetManager>()),
      taxNetManager(vv::Make<NetManager>()),
      caManager(vv::Make<CAManager>()),
      jsonService(vv::Make<JsonService>()),
      kjywrManager(vv::Make<KjywrInfoManager>()),
      taxNsrManager(vv::Make<TaxNsrManager>()),
      codeDict(vv::Make<CodeDictService>()),
      reports(vv::Make<ReportManageService>()),
      dbUpgrade(vv::Make<DBUpgradeService>()),
      rdcj(vv::Make<RDCJManager>()),
      shca(vv::Make<SHCAManager>()) {
  subAppInfo->stores = settings;
  // Only the database half of the context is passed on; being a function, it also finds a database
  // that is put in db later.
  kjywrManager->UseDatabase(Context().db);
}

ComPtr<vv::IErrorInfo> GlobalAccess::GetLastError() {
  Note("GetLastError");
  return lastError;
}
std::string GlobalAccess::GetRunFlag() {
  Note("GetRunFlag");
  return runFlag;
}
ComPtr<vv::IDBMechanism> GlobalAccess::GetDBMechanism() {
  Note("GetDBMechanism");
  return db;
}
ComPtr<vv::IUIManager> GlobalAccess::GetUIManager() {
  Note("GetUIManager");
  return ui;
}
ComPtr<vv::IBaseFuncs> GlobalAccess::GetBaseFuncs() {
  Note("GetBaseFuncs");
  return baseFuncs;
}
// The one shared object is updated on each call, so a pointer kept from an earlier call also moves
// to the database given here.
ComPtr<vv::IBusinFuncs> GlobalAccess::GetBusinFuncs() {
  Note("GetBusinFuncs");
  if (businFuncs) businFuncs->db = db;  // they work on the database held at this moment
  return businFuncs;
}
ComPtr<vv::IPlatformManager> GlobalAccess::GetPlatformManager() {
  Note("GetPlatformManager");
  return platform;
}
ComPtr<vv::IKjywrInfo> GlobalAccess::GetCurrentKjywrInfo() {
  Note("GetCurrentKjywrInfo");
  // The call is already noted when this raises, and current keeps its value for when the flag is
  // cleared.
  if (currentRaises) throw vv::Exception(kCurrentCompanyUnknownMessage);
  return current;
}
ComPtr<vv::ISubAppInfo> GlobalAccess::GetSubAppInfo() {
  Note("GetSubAppInfo");
  return subAppInfo;
}
ComPtr<vv::ISysConfig> GlobalAccess::GetSysConfig() {
  Note("GetSysConfig");
  return sysConfig;
}
ComPtr<vv::IUserConfig> GlobalAccess::GetUserConfig() {
  Note("GetUserConfig");
  return userConfig;
}
ComPtr<vv::ISBInfo> GlobalAccess::GetSBInfo() {
  Note("GetSBInfo");
  return sbInfo;
}
ComPtr<vv::INetManager> GlobalAccess::GetNetManager() {
  Note("GetNetManager");
  return netManager;
}
// A second NetManager with answers of its own: Home::AttachStandalone gives the identity check to
// this one alone and the other two transactions to netManager.
ComPtr<vv::INetManager> GlobalAccess::GetTaxNetManager() {
  Note("GetTaxNetManager");
  return taxNetManager;
}
ComPtr<vv::ICAManager> GlobalAccess::GetCAManager() {
  Note("GetCAManager");
  return caManager;
}
// A null info is allowed: it is noted as "none" and leaves no current company, after which
// Context() reports the id 0.
void GlobalAccess::SetCurrentKjywrInfo(vv::IKjywrInfo* info) {
  Note("SetCurrentKjywrInfo", {info ? info->GetKJYWRBM() : "none"});
  current = info;
}
int GlobalAccess::InitEnv(const std::string& params) {
  Note("InitEnv", {params});
  // Any other result leaves the last error as it was, so a record from an earlier failure survives
  // a later 0. With initEnvResult 3 and the default initEnvError, the record takes code 1.
  if (initEnvResult == -1 || initEnvResult == 3) lastError->SetError(initEnvError.code, initEnvError.msg);
  return initEnvResult;
}
int GlobalAccess::IsRegistered(int key) {
  Note("IsRegistered", {std::to_string(key)});
  return isRegisteredResult;
}
void GlobalAccess::WriteOperLog(const std::string& text) {
  Note("WriteOperLog", {text});
  operLog.push_back(text);
}
ComPtr<vv::IKjywrInfo> GlobalAccess::NewKjywrInfo() {
  Note("NewKjywrInfo");
  return kjywrManager->NewKjywrInfo();
}
std::string GlobalAccess::GetFileKey() {
  Note("GetFileKey");
  return fileKey;
}
std::string GlobalAccess::GetLoginKind() {
  Note("GetLoginKind");
  return loginKind;
}
ComPtr<vv::IJsonService> GlobalAccess::GetJsonService() {
  Note("GetJsonService");
  return jsonService;
}

namespace {

// The service held in member at the moment of creation, as the factory hands it out.
template <class M>
ServiceFactory::HostClass HeldService(ComPtr<GlobalAccess> self, M GlobalAccess::*member) {
  // The member is looked up at each creation, not at registration, so a service replaced in its
  // field is the one handed out next. The captured self keeps the GlobalAccess alive as long as
  // the factory keeps this function.
  return [self, member]() -> ComPtr<vv::IInterface> {
    const auto& held = (*self).*member;
    return held ? ComPtr<vv::IInterface>(static_cast<vv::IInterface*>(held.get())) : nullptr;
  };
}

}  // namespace

// sysConfig, userConfig and subAppInfo each hold their own pointer to the stores, so all must be
// switched together; one left out would go on using the old stores. Values written to the old
// stores are not carried over.
void GlobalAccess::UseSettings(std::shared_ptr<SettingsStores> stores) {
  settings = std::move(stores);
  // Reads settings, since stores is empty after the move.
  sysConfig->stores = settings;
  userConfig->stores = settings;
  subAppInfo->stores = settings;
}

// Both functions read the fields when called, so a manager made before the database is opened or
// the company switched still sees the present ones. They hold a plain this and are valid only
// while this object lives.
DeclareContext GlobalAccess::Context() {
  return DeclareContext{[this] { return db; }, [this] { return current ? current->GetKJYWRID() : 0; }};
}

ComPtr<TaxItemManager> GlobalAccess::NewTaxItemManager(const std::string& formCode, const std::string& itemCode) {
  auto manager = vv::Make<TaxItemManager>(Context(), formCode, itemCode);
  manager->journal = taxItemJournal;
  return manager;
}

namespace {

// The declaration reports of the sample host: form, item code, display name and
// the identifier under which GetTaxItemManager answers the manager.
struct SampleReport {
  const char* form;
  const char* item;
  const char* name;
  const char* id;
};
// InstallTaxItemManagers picks these rows by position, so their order matters: a new row belongs
// at the end.
constexpr SampleReport kSampleReports[] = {
    {"SB0603", "0101", "正常工资薪金所得", "{6B0E2A10-0603-4101-8A01-000000000101}"},
    {"SB0603", "0102", "劳务报酬所得", "{6B0E2A10-0603-4102-8A01-000000000102}"},
    {"SB0603", "0400", "利息股息红利所得", "{6B0E2A10-0603-4400-8A01-000000000400}"},
    {"SB0611", "1100", "限售股转让所得", "{6B0E2A10-0611-4100-8A01-000000001100}"},
    {"SB0636", "0800", "财产租赁所得", "{6B0E2A10-0636-4800-8A01-000000000800}"},
};

}  // namespace

// Each manager is reachable in two ways, by identifier in byId and through the list or its form's
// field, and both lead to the same object. Calling this again puts new managers in place of the
// earlier ones.
void GlobalAccess::InstallTaxItemManagers() {
  std::vector<ComPtr<TaxItemManager>> made;
  for (const SampleReport& report : kSampleReports) {
    ComPtr<TaxItemManager> manager = NewTaxItemManager(report.form, report.item);
    manager->name = report.name;
    reports->byId[report.id] = manager;
    made.push_back(manager);
  }
  auto list = vv::Make<TaxItemManagers>();
  // Rows 0 and 1, items "0101" and "0102", form the SB0603 list; rows 2 to 4 go to single fields
  // below.
  for (size_t i : {0, 1}) list->Add(static_cast<vv::ITaxItemManager*>(made[i].get()));
  reports->sb0603List = list;
  reports->sb0603 = made[2];
  reports->sb0611 = made[3];
  reports->sb0636 = made[4];
}

void GlobalAccess::RegisterServices(ServiceFactory& factory) {
  ComPtr<GlobalAccess> self(this);
  // This object is not one of its own fields, so HeldService cannot serve it and it answers with
  // itself.
  factory.RegisterHostClass(vv::IGlobalAccess::kIID.ToString(),
                            [self]() { return ComPtr<vv::IInterface>(self->Unknown()); });
  factory.RegisterHostClass(vv::IKjywrInfoManager::kIID.ToString(), HeldService(self, &GlobalAccess::kjywrManager));
  factory.RegisterHostClass(vv::ITaxNsrManager::kIID.ToString(), HeldService(self, &GlobalAccess::taxNsrManager));
  factory.RegisterHostClass(vv::ICodeDictService::kIID.ToString(), HeldService(self, &GlobalAccess::codeDict));
  factory.RegisterHostClass(vv::IReportManageService::kIID.ToString(), HeldService(self, &GlobalAccess::reports));
  factory.RegisterHostClass(vv::IDBUpgradeService::kIID.ToString(), HeldService(self, &GlobalAccess::dbUpgrade));
  factory.RegisterHostClass(vv::IRDCJManager::kIID.ToString(), HeldService(self, &GlobalAccess::rdcj));
  factory.RegisterHostClass(vv::ISHCAManager::kIID.ToString(), HeldService(self, &GlobalAccess::shca));
}

}  // namespace vvhost
