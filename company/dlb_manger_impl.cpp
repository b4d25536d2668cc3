#include "company/dlb_manger_impl.h"

#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/exceptions.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/revenue_info_intf.h"
#include "frame/host/tax_nsr_intf.h"
#include "frame/scope.h"
#include "frame/service_frame.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kSB0603 = "SB0603";
constexpr int kAllCompanies = -1;          // LoadDeclareInfos: every agent's records
constexpr int kMonthRecordExists = 2;      // UpdateNsrSDYF: nothing to open
constexpr int kStatusToDeclare = 3;        // a record opened but not yet declared
constexpr const char* kLoadDeclareInfosFailedMsg = "代理版初始化申报信息失败";
constexpr const char* kNsrMonthFailedMsg = "更新纳税人所得月份失败！";
constexpr const char* kAgentIdsSQL = "SELECT DISTINCT kjywrid FROM nsrjcxxbdb WHERE sdyf = :SDYF";

// Copies source's failure into errorInfo and logs its message.
void TakeFailure(IErrorInfo* errorInfo, IErrorInfo* source, bool log) {
  // Without a source the record keeps what it held, and that message is the one logged.
  if (source) errorInfo->Assign(source);
  if (log) LogMsg(errorInfo->GetErrorMsg());
}

}  // namespace

// --- the service unit ------------------------------------------------------------------

const ClassRef kTDLBManagerClass = MakeClassRef<TDLBManager>();

void RegisterDLBManager() { RegisterServiceClassByGUID(IDLBManager::kIID, &kTDLBManagerClass); }
void UnRegisterDLBManager() { UnRegisterServiceClassByGUID(IDLBManager::kIID); }

// --- construction and the month ----------------------------------------------------------

TDLBManager::TDLBManager() {
  // Without an error record a failure can only be logged.
  RunUntraced("TDLBManager.Create", static_cast<IErrorInfo*>(nullptr), [&] { FErrorInfo = NewErrorInfo(); });
  // A second guard, so that a missing service is stored in the record made just above.
  RunGuarded("TDLBManager.Create", FErrorInfo, [&] {
    ComPtr<ISBInfo> sbInfo = RequireSBInfo();
    FDeclareInfos = sbInfo->GetDeclareInfoList();
    FSDYF = sbInfo->GetSDYF();
  });
}

void TDLBManager::SetSDYF(const std::string& month) {
  // An unchanged month costs no reload. A new month is kept even when loading its records fails,
  // since the answer of InitDeclareInfos is dropped.
  if (month == FSDYF) return;
  FSDYF = month;
  InitDeclareInfos();
}

int TDLBManager::InitDeclareInfos() {
  return RunGuarded("TDLBManager.InitDeclareInfos", FErrorInfo, kResultFail, [&] {
    if (!FDeclareInfos) throw Exception("代理版没有申报信息列表。");
    FDeclareInfos->Clear();
    if (RequireSBInfo()->LoadDeclareInfos(FDeclareInfos.get(), FSDYF, kAllCompanies) != kResultOk) {
      // The month's records stay empty; the edition still works on the month.
      FErrorInfo->SetError(kErrBusiness, kLoadDeclareInfosFailedMsg);
      LogMsg(FErrorInfo->GetErrorMsg());
    }
    return kResultOk;
  });
}

// --- the agents ----------------------------------------------------------------------------

int TDLBManager::InitKjywrInfos() {
  return RunGuarded("TDLBManager.InitKjywrInfos", FErrorInfo, kResultFail, [&] {
    RequireKjywrInfoManager()->Reload();
    if (!FRefreshed) UpdateKjywrinfosByNet();
    return kResultOk;
  });
}

void TDLBManager::UpdateKjywrinfosByNet() {
  RunGuarded("TDLBManager.UpdateKjywrinfosByNet", static_cast<IErrorInfo*>(nullptr), [&] {
    FRefreshed = true;
    if (RequireSysConfig()->IsKORT()) return;
    ComPtr<IGlobalAccess> access = GlobalAccess();
    ComPtr<IKjywrInfoManager> companies = RequireKjywrInfoManager();
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string subAppCode = RequireSubAppInfo()->GetSubAppCode();
    {
    // The platform's current company is not switched back, only the record.
    ComPtr<IKjywrInfo> kept = access->GetCurrentKjywrInfo();
    ScopeExit restore("TDLBManager.UpdateKjywrinfosByNet", [&] { access->SetCurrentKjywrInfo(kept.get()); });
    for (int i = 0; i < companies->GetAll()->GetCount(); ++i) {
      ComPtr<IKjywrInfo> agent = companies->GetAll()->Get(i);
      if (!agent || !agent->GetDJXH().empty() || !agent->GetNetUpdateFlag()) continue;
      access->SetCurrentKjywrInfo(agent.get());
      platform->SetCurrentCompany(agent->GetKJYWRID(), subAppCode);
      ComPtr<IDKDJManager> manager = DKDJManager();
      if (!manager) throw Exception("宿主程序未提供代扣代缴系统管理接口。");
      ComPtr<IRevenueInfos> list = manager->CreateRevenueInfos("");
      list->SetRegMode(kNetworkRegMode);
      manager->FetchRevenueInfos(list.get(), "", nullptr);  // its answer is the agent's, not the refresh's
    }
    }
    companies->SaveAll();
  });
}

int TDLBManager::GetKJYWRIDListOfBDNsr(IStringList* list, const std::string& month) {
  return RunGuarded("TDLBManager.GetKJYWRIDListOfBDNsr", FErrorInfo, kResultFail, [&] {
    if (!list) throw Exception("没有接收扣缴义务人ID的列表。");
    ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
    query->SetSQL(kAgentIdsSQL);
    query->GetParams()->AddText("SDYF", month);
    TraceSQL(kAgentIdsSQL);
    if (!query->Open()) {
      FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
      return kResultFail;
    }
    // Ids are appended without clearing the list, so a caller that reuses one keeps the earlier
    // ids as well.
    for (; !query->Eof(); query->Next()) list->Add(query->GetFields()->Get(0)->AsString());
    return kResultOk;
  });
}

// --- switching the agent ----------------------------------------------------------------------

int TDLBManager::UpdateNsrSDYF(const std::string& month, const std::string& ffyf, const std::string& formCode) {
  // There is no guard here: an exception passes to the guard of ReSetDKDJGlobalVar, and a direct
  // caller has to handle it.
  ComPtr<ISBInfo> sbInfo = RequireSBInfo();
  // Tested first, so an existing record leaves the taxpayers' month untouched and opens no
  // progress view.
  if (sbInfo->GetDeclareInfos()->Find(month, formCode) >= 0) return kMonthRecordExists;
  ComPtr<IProgressView> view = RequireUIManager()->NewProgressView();
  ProgressGuard finish(view);
  view->ShowAgain();
  view->SetSubRange(0, 100);
  int taxpayers = kResultFail;
  {
    // Ends the sub-range when this block closes, before finish is destroyed, also when SetSDYF
    // throws.
    ScopeExit endRange("TDLBManager.UpdateNsrSDYF", [&] { view->EndSubRange(); });
    taxpayers = RequireTaxNsrManager()->SetSDYF(month);
  }
  if (taxpayers != kResultOk) {
    FErrorInfo->SetError(kErrBusiness, kNsrMonthFailedMsg);
    return kResultFail;
  }
  return sbInfo->UpdateMonth(month, ffyf, formCode);
}

int TDLBManager::ReSetDKDJGlobalVar(int kjywrid, bool switchPlatform, IProgressView* progress) {
  return RunGuarded("TDLBManager.ReSetDKDJGlobalVar", FErrorInfo, kResultFail, [&] {
    // The agent's record replaces the current one's data; a record that cannot
    // be loaded leaves the current company as it was, never half of each.
    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    // A separate object filled with the old properties, not a second pointer to current, since the
    // load below writes into current itself.
    ComPtr<IKjywrInfo> before = RequireKjywrInfoManager()->NewKjywrInfo();
    before->AssignProps(current.get());
    current->SetKJYWRID(kjywrid);
    // The old DJXH belongs to the previous agent and must not stand beside the new id during the
    // load.
    current->SetDJXH("");
    if (current->LoadByKJYWRID() != kResultOk) {
      ComPtr<IErrorInfo> reason = current->GetErrorInfo();
      current->AssignProps(before.get());
      TakeFailure(FErrorInfo.get(), reason.get(), true);
      return kResultFail;
    }

    ComPtr<ISBInfo> sbInfo = RequireSBInfo();
    // From here the new agent stays current even when a later step answers kResultFail; before
    // serves only a failed load.
    sbInfo->SetSDYF(FSDYF);
    sbInfo->Init();
    sbInfo->SetCurrentDeclare(sbInfo->GetDeclareInfos()->Lookup(FSDYF, kSB0603).get());

    // The taxpayers follow the month; a month still to declare also in its other form.
    if (UpdateNsrSDYF(sbInfo->GetSDYF(), sbInfo->GetFFYF(), kSB0603) == kResultFail) return kResultFail;
    // Looked up only now, because UpdateNsrSDYF may just have opened the record.
    const int index = sbInfo->GetDeclareInfos()->Find(sbInfo->GetSDYF(), kSB0603);
    ComPtr<IDeclareInfo> record = sbInfo->GetDeclareInfos()->Get(index);
    if (!record) throw Exception("所得月份" + sbInfo->GetSDYF() + "没有SB0603申报信息。");
    if (record->GetStatus() == kStatusToDeclare) {
      ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
      if (UpdateNsrSDYF(funcs->ConvertMonthText(sbInfo->GetSDYF()), funcs->ConvertMonthText(sbInfo->GetFFYF()),
                        kSB0603) == kResultFail)
        return kResultFail;
    }

    ComPtr<ITaxNsrManager> taxpayers = RequireTaxNsrManager();
    taxpayers->Init();
    std::string params;
    if (taxpayers->Load(params, progress) != kResultOk) {
      TakeFailure(FErrorInfo.get(), taxpayers->GetErrorInfo().get(), true);
      return kResultFail;
    }
    // The item lists are refreshed only after the taxpayers have loaded; a failed load returns
    // before touching them.
    for (const ComPtr<ITaxItemManager>& manager : RequireSB0603ListManagers()) manager->Refresh();

    if (switchPlatform) {
      FBusy = true;
      // Clears FBusy even when SetCurrentCompany throws; otherwise GetBusy would go on answering
      // True after the switch had ended.
      ScopeExit idle("TDLBManager.ReSetDKDJGlobalVar", [&] { FBusy = false; });
      RequirePlatformManager()->SetCurrentCompany(kjywrid, RequireSubAppInfo()->GetSubAppCode());
    }
    // Saving comes last and only with FDLBFlag set, so when it fails the data and, if asked for,
    // the platform have already been switched.
    if (FDLBFlag && current->SaveWithParams("") != kResultOk) {
      TakeFailure(FErrorInfo.get(), current->GetErrorInfo().get(), false);
      return kResultFail;
    }
    return kResultOk;
  });
}

void TDLBManager::Init() {
  RunGuarded("TDLBManager.Init", FErrorInfo, [&] {
    // Both answers are dropped: the agents are loaded even when the declaration list could not be,
    // and a caller learns of a failure only from the error record.
    InitDeclareInfos();
    InitKjywrInfos();
  });
}

}  // namespace vv
