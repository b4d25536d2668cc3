#include "withholding/dkdj_mgr_impl.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "frame/accessors.h"
#include "frame/business_object.h"
#include "frame/db_transaction.h"
#include "frame/company_summary.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/tax_nsr_intf.h"
#include "frame/process.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/service_frame.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/params.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "withholding/db_upgrade.h"
#include "withholding/revenue_info.h"
#include "withholding/kjywr_answer_files.h"
#include "withholding/rule_update_list.h"
#include "withholding/vel_qt_interface.h"

namespace vv {

namespace {

constexpr ClassRef kDKDJManagerClass = MakeClassRef<TDKDJManager>();

constexpr int kErrNoDeclaration = 2002043;
constexpr const char* kNoDeclarationFmt =
    "未找到当前正在编辑的所得月份[%s]的扣缴所得税报告表申报信息，请检查。";
constexpr int kErrUnsupportedForm = 2001017;
constexpr const char* kUnsupportedFormFmt = "不支持的报表类别[%s]！";
constexpr const char* kCancelParams = "SAVETYPE=CANCELFFYF;";

// The forms whose tax items are cancelled together in the KORT edition, in order.
constexpr const char* kKORTForms[] = {"SB0603", "SB0636", "SB0611"};

// Above this many taxpayers the database tuning file is applied even when the
// store does not ask for it.
constexpr int kManyTaxpayers = 20000;

constexpr const char* kDBParameterSection = "DBParameter";
constexpr const char* kSynchronousOFFIdent = "SynchronousOFF";
constexpr const char* kParametersFile = "AppComs/DB/Parameters.dat";

// The income month as "yyyy年MM月".
std::string MonthCaption(const std::string& sdyf) { return IncomeMonthCaption(sdyf); }

// The tax-item managers whose Save cancels a month of form, in order; empty for a
// form without tax items.
std::vector<ComPtr<ITaxItemManager>> TaxItemManagersOf(std::string_view form) {
  std::vector<ComPtr<ITaxItemManager>> managers;
  if (form == "SB0603") {
    managers = RequireSB0603ListManagers();
    managers.push_back(RequireSB0603TaxItemManager());
  } else if (form == "SB0636") {
    managers.push_back(RequireSB0636TaxItemManager());
  } else if (form == "SB0611") {
    managers.push_back(RequireSB0611TaxItemManager());
  }
  return managers;
}

}  // namespace

const ClassRef& DKDJManagerClass() { return kDKDJManagerClass; }

void RegisterDKDJManager() { RegisterServiceClassByGUID(IDKDJManager::kIID, &kDKDJManagerClass); }

void UnRegisterDKDJManager() { UnRegisterServiceClassByGUID(IDKDJManager::kIID); }

// --- date settings and the declaration service -------------------------------------

int TDKDJManager::Init_DateFmt() {
  return RunGuarded("TDKDJManager.Init_DateFmt", FErrorInfo, kResultFail, [] {
    UseClientFormatSettings();
    return kResultOk;
  });
}

int TDKDJManager::Init_SBInfo(const std::string&) {
  return RunGuarded("TDKDJManager.Init_SBInfo", FErrorInfo, kResultFail, [] {
    RequireSBInfo()->Init();
    return kResultOk;
  });
}

// --- preparing the sub-application ----------------------------------------------------

int TDKDJManager::DoInitBaseInfo(const std::string& params) {
  TraceFmt("当前企业：%s", {RequirePlatformManager()->GetCompanyName()});
  if (Init_DateFmt() != kResultOk) return kResultFail;

  ComPtr<IGlobalAccess> access = GlobalAccess();
  const int env = access->InitEnv(params);
  if (env == kResultFail || env == kResultStop) {
    // The host's reason, as it gave it, for a failure or a stop.
    FErrorInfo->Assign(Required(access->GetLastError(), "错误信息").get());
    return env;
  }
  return kResultOk;
}

void TDKDJManager::TraceCompanyInfo() { TraceCurrentCompanySummary(); }

void TDKDJManager::RefreshTaxItems() { RefreshDeclarationTaxItems(); }

int TDKDJManager::InitSubApp(const std::string& params, IProgressView*) {
  return RunGuarded("TDKDJManager.InitSubApp", FErrorInfo, kResultFail, [&] {
    if (initialised_) return kResultOk;  // prepared once until FreeDLLProc

    const int base = DoInitBaseInfo(params);
    if (base != kResultOk) return base;  // a stop, too, leaves the sub-application unprepared
    if (Init_SBInfo(params) != kResultOk) return kResultFail;
    if (GlobalAccess()->GetRunFlag() == "0") TraceCompanyInfo();
    RefreshTaxItems();

    initialised_ = true;
    return kResultOk;
  });
}

int TDKDJManager::InitDKDJBaseInfo(std::string& params, IProgressView*) {
  // Failures are the log's only: the error record holds what InitEnv reported.
  return RunGuarded("TDKDJManager.InitDKDJBaseInfo", static_cast<IErrorInfo*>(nullptr), kResultFail,
                    [&] { return DoInitBaseInfo(params); });
}

int TDKDJManager::InitDKDJBusinessInfo(std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.InitDKDJBusinessInfo", FErrorInfo, kResultFail, [&] {
    if (Init_SBInfo(params) != kResultOk) return kResultFail;
    ComPtr<ISBInfo> sb = RequireSBInfo();
    ComPtr<IProgressView> view = ProgressOrDefault(progress);

    // The taxpayers of the income month, in normal runs only; an empty list is
    // loaded once more for the declaration service's month.
    if (GlobalAccess()->GetRunFlag() == "0") {
      TraceCompanyInfo();
      if (!LoadIncomeMonthTaxpayers(params, view.get(), FErrorInfo.get())) return kResultFail;
    }

    // The dictionary's answer does not matter here.
    RequireCodeDictService()->Reload(0);

    // The income month's SB0603 record, made when missing, becomes current.
    if (!OpenIncomeMonthRecord(FErrorInfo.get())) return kResultFail;

    RefreshTaxItems();
    return kResultOk;
  });
}

int TDKDJManager::FreeDLLProc() {
  return RunGuarded("TDKDJManager.FreeDLLProc", FErrorInfo, kResultFail, [&] {
    initialised_ = false;
    return kResultOk;
  });
}

int TDKDJManager::ShowFrmView(int, IInterface*) {
  return RunGuarded("TDKDJManager.ShowFrmView", FErrorInfo, kResultFail, [] { return kResultOk; });
}

// --- the income month ------------------------------------------------------------------

int TDKDJManager::SetSDYF(const std::string& sdyf, const std::string& formCode, const std::string&,
                          IProgressView*) {
  return RunGuarded("TDKDJManager.SetSDYF", FErrorInfo, kResultFail, [&] {
    ComPtr<ISBInfo> sb = RequireSBInfo();
    // What was current comes back unless the new month's record is found.
    const std::string keptMonth = sb->GetSDYF();
    ComPtr<IDeclareInfo> keptRecord = sb->GetCurrentDeclare();
    ScopeExit restore("TDKDJManager.SetSDYF", [&] {
      sb->SetSDYF(keptMonth);
      sb->SetCurrentDeclare(keptRecord.get());
    });

    sb->SetSDYF(sdyf);
    sb->SetCurrentDeclare(nullptr);
    ComPtr<IDeclareInfos> infos = Required(sb->GetDeclareInfos(), "申报信息列表");
    const int index = infos->Find(sdyf, formCode);
    if (index < 0) {
      FErrorInfo->SetErrorFmt(kErrNoDeclaration, kNoDeclarationFmt, {MonthCaption(sdyf)});
      return kResultFail;
    }
    sb->SetCurrentDeclare(Required(infos->Get(index), "申报记录").get());
    restore.Dismiss();

    // The dictionary's answer does not matter; a new month needs its taxpayers.
    RequireCodeDictService()->Reload(0);
    if (sdyf != keptMonth) {
      ComPtr<ITaxNsrManager> nsr = RequireTaxNsrManager();
      if (nsr->Reload(sdyf) != kResultOk) {
        FErrorInfo->Assign(nsr->GetErrorInfo().get());
        return kResultFail;
      }
    }
    return kResultOk;
  });
}

// --- deleting a month's declarations -------------------------------------------------

int TDKDJManager::DelDeclareDatas(IDeclareInfo* record, const std::string&, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DelDeclareDatas", FErrorInfo, kResultFail, [&] {
    FErrorInfo->Clear();
    Required(ComPtr<IDeclareInfo>(record), "申报记录");
    // Inside the caller's transaction the caller's commit or rollback decides.
    TransactionScope transaction(RequireDBMechanism(), TransactionMode::kJoin);
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->ShowAgain();

    int result;
    {
      ProgressGuard finish(view);
      const bool kort = RequireSysConfig()->IsKORT();
      result = (kort ? DoDelKORTDeclareDatas(record, view.get()) : DoDelDeclareDatas(record, view.get())) == kResultOk
                   ? kResultOk
                   : kResultFail;
    }
    transaction.End(result == kResultOk);
    return result;
  });
}

int TDKDJManager::SwitchBack(const std::string& month, const std::string& formCode, IProgressView* progress,
                             bool failed) {
  if (!failed) return SetSDYF(month, formCode, "", progress);
  ComPtr<IErrorInfo> reason = NewErrorInfo();
  reason->Assign(FErrorInfo.get());
  SetSDYF(month, formCode, "", progress);
  FErrorInfo->Assign(reason.get());
  return kResultFail;
}

int TDKDJManager::DoDelDeclareDatas(IDeclareInfo* record, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoDelDeclareDatas", FErrorInfo, kResultFail, [&] {
    ComPtr<ISBInfo> sb = RequireSBInfo();
    // What is being edited now, to come back to.
    const std::string keptMonth = sb->GetSDYF();
    ComPtr<IDeclareInfo> current = sb->GetCurrentDeclare();
    const std::string keptForm = current ? current->GetFormCode() : "SB0603";

    // The record's month and form become current while their items are cancelled.
    const std::string month = record->GetSDYF();
    const std::string form = record->GetFormCode();
    const bool switched = month != keptMonth || form != keptForm;
    if (switched && SetSDYF(month, form, "", progress) != kResultOk) return kResultFail;
    // An exception on the way still comes back to what was being edited.
    ScopeExit backOnException("TDKDJManager.DoDelDeclareDatas", [&] {
      if (switched) SwitchBack(keptMonth, keptForm, progress, true);
    });

    // The form's tax items of the month are cancelled first, then the record.
    int result = kResultOk;
    std::string params = kCancelParams;
    RequireBaseFuncs()->SetParam(params, "DELSDYF", month);
    std::vector<ComPtr<ITaxItemManager>> managers = TaxItemManagersOf(form);
    if (managers.empty()) {
      FErrorInfo->SetErrorFmt(kErrUnsupportedForm, kUnsupportedFormFmt, {form});
      result = kResultFail;
    }
    for (const ComPtr<ITaxItemManager>& manager : managers) {
      if (manager->Save(0, params, progress) == kResultOk) continue;
      FErrorInfo->Assign(manager->GetErrorInfo().get());
      result = kResultFail;
      break;
    }
    if (result == kResultOk && sb->DeleteDeclare(record, true, progress) != kResultOk) {
      FErrorInfo->Assign(sb->GetErrorInfo().get());
      result = kResultFail;
    }

    backOnException.Dismiss();
    if (!switched) return result;
    return SwitchBack(keptMonth, keptForm, progress, result != kResultOk);
  });
}

int TDKDJManager::DoDelKORTDeclareDatas(IDeclareInfo* record, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoDelKORTDeclareDatas", FErrorInfo, kResultFail, [&] {
    ComPtr<ISBInfo> sb = RequireSBInfo();
    // Only the month matters here: all forms of it go.
    const std::string keptMonth = sb->GetSDYF();
    const std::string month = record->GetSDYF();
    const std::string form = record->GetFormCode();
    const bool switched = month != keptMonth;
    if (switched && SetSDYF(month, form, "", progress) != kResultOk) return kResultFail;
    // An exception on the way still comes back to the kept month.
    ScopeExit backOnException("TDKDJManager.DoDelKORTDeclareDatas", [&] {
      if (switched) SwitchBack(keptMonth, form, progress, true);
    });

    auto failWith = [&](IErrorInfo* reason) {
      if (reason) FErrorInfo->Assign(reason);
      return kResultFail;
    };
    auto work = [&]() -> int {
      // The tax items of every form of the month are cancelled first.
      std::string params = kCancelParams;
      RequireBaseFuncs()->SetParam(params, "DELSDYF", month);
      for (const char* kortForm : kKORTForms)
        for (const ComPtr<ITaxItemManager>& manager : TaxItemManagersOf(kortForm))
          if (manager->Save(0, params, progress) != kResultOk) return failWith(manager->GetErrorInfo().get());

      // Then the month's records: SB0603 reset, saved and deleted; the others deleted.
      ComPtr<IDeclareInfos> infos = Required(sb->GetDeclareInfos(), "申报信息列表");
      for (const char* kortForm : kKORTForms) {
        ComPtr<IDeclareInfo> monthRecord = infos->Lookup(month, kortForm);
        if (!monthRecord) continue;
        if (std::string_view(kortForm) == "SB0603") {
          monthRecord->Reset();
          if (sb->SaveDeclare(monthRecord.get(), true, progress) != kResultOk)
            return failWith(sb->GetErrorInfo().get());
        }
        if (sb->DeleteDeclare(monthRecord.get(), true, progress) != kResultOk)
          return failWith(sb->GetErrorInfo().get());
      }
      return kResultOk;
    };

    const int result = work();
    backOnException.Dismiss();
    // Back to the kept month, with the record's form.
    if (!switched) return result;
    return SwitchBack(keptMonth, form, progress, result != kResultOk);
  });
}

// --- the companion product and the database tuning -------------------------------------

int TDKDJManager::InitQVMTAdpter(int& kjywrid) {
  // Failures are the log's only; the error record is left as it is.
  return RunGuarded("TDKDJManager.InitQVMTAdpter", static_cast<IErrorInfo*>(nullptr), kResultFail, [&] {
    GetServiceFactory()->SetSubAppCode(kDKDJSubAppCode);

    // The connection's switch is set and put back at once, as the companion expects.
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    Required(db->GetConnection(), "数据库连接")->SetConnectionFlag(true);
    Required(db->GetConnection(), "数据库连接")->SetConnectionFlag(false);

    ComPtr<IKjywrInfo> agent = RequireCurrentKjywrInfo();
    agent->SetSWDJZH(RequirePlatformManager()->GetCurrentSWDJZH());

    // The local company registered under the portal's number gives the agent its id.
    ComPtr<IKjywrInfos> all = Required(RequireKjywrInfoManager()->GetAll(), "企业列表");
    const int index = all->IndexOfCode(agent->GetSWDJZH());
    if (index >= 0) {
      agent->SetKJYWRID(Required(all->Get(index), "企业信息")->GetKJYWRID());
      kjywrid = agent->GetKJYWRID();
    }
    return kResultOk;
  });
}

void TDKDJManager::ReSetDatabaseParams() {
  RunGuarded("TDKDJManager.ReSetDatabaseParams", FErrorInfo, [&] {
    // Only when the store asks for it, or the company has many taxpayers.
    ComPtr<IUserConfig> store = RequireUserConfig();
    if (store->ReadString(kDBParameterSection, kSynchronousOFFIdent, "0") != "1") {
      ComPtr<IItems> taxpayers = Required(RequireTaxNsrManager()->GetNsrList(), "纳税人列表");
      if (taxpayers->GetCount() <= kManyTaxpayers) return;
    }

    // The host's tuning file, when it ships one.
    const std::string file = RequireSubAppInfo()->GetAppDir() + kParametersFile;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    LogMsg("[存在数据库参数自定义文件，开始数据库参数修改。]");

    // The plain copy lives only while it is read.
    ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
    const std::string key = RequireFileKey();
    TempPath plain(funcs->GetTempFileName(""));
    if (!funcs->DecryptFile(file, plain.Path(), key, 0)) {
      LogMsg("系统异常，解密数据库参数自定义文件失败！");
      return;
    }

    // One statement a line, in order; the first failing line stops the rest.
    const std::vector<std::string> lines = NonBlankLines(LoadStringFromFile(plain.Path()));
    ComPtr<IDBCommand> command = Required(RequireDBMechanism()->NewCommand(nullptr), "数据库命令");
    for (const std::string& line : lines) {
      if (command->ExecSQL(line)) continue;
      LogMsg("数据库性能参数失败：" + line);
      return;
    }

    // From now on every start applies the file.
    LogMsg("[数据库性能参数修改成功。]");
    store->WriteString(kDBParameterSection, kSynchronousOFFIdent, "1");
  });
}

// --- small operations of the registration road ----------------------------------------

int TDKDJManager::DKDJRegistered(int key) {
  return RunGuarded("TDKDJManager.DKDJRegistered", FErrorInfo, kResultFail,
                    [&] { return GlobalAccess()->IsRegistered(key); });
}

ComPtr<IDKDJRegInfo> TDKDJManager::CreateRegInfo(const std::string&) {
  return RunGuarded("TDKDJManager.CreateRegInfo", FErrorInfo, ComPtr<IDKDJRegInfo>(),
                    [] { return ComPtr<IDKDJRegInfo>(Make<TDKDJRegInfo>()); });
}

ComPtr<IRevenueInfos> TDKDJManager::CreateRevenueInfos(const std::string&) {
  return RunGuarded("TDKDJManager.CreateRevenueInfos", FErrorInfo, ComPtr<IRevenueInfos>(),
                    [] { return ComPtr<IRevenueInfos>(Make<TRevenueInfos>()); });
}

int TDKDJManager::DoGetRuleFiles_Net(IRevenueInfos* list, std::vector<std::string>& files,
                                     const std::string& params, IProgressView* progress) {
  return TRuleUpdateList(FErrorInfo).DoGetRuleFiles_Net(list, files, params, progress);
}

int TDKDJManager::GetKjywrInfoByFiles(const std::vector<std::string>& fileList, IKjywrInfo* info) {
  return TKjywrAnswerFiles(FErrorInfo, FOnSelectCompany).GetKjywrInfoByFiles(fileList, info);
}

void TDKDJManager::SetShowFrmEditWSBS(TShowFrmEditWSBS fn) { FShowFrmEditWSBS = std::move(fn); }

bool TDKDJManager::ExecuteDBUpgrade() { return TDKDJDBUpgrade(FErrorInfo).ExecuteDBUpgrade(); }

ComPtr<ISecurityInfo> TDKDJManager::CreateSecurityInfo() {
  return RunGuarded("TDKDJManager.CreateSecurityInfo", FErrorInfo, ComPtr<ISecurityInfo>(),
                    [] { return ComPtr<ISecurityInfo>(Make<TSecurityInfo>()); });
}

ComPtr<ISwitchInfo> TDKDJManager::CreateSwitchInfo() {
  return RunGuarded("TDKDJManager.CreateSwitchInfo", FErrorInfo, ComPtr<ISwitchInfo>(),
                    [] { return ComPtr<ISwitchInfo>(Make<TSwitchInfo>()); });
}

// --- the new-declaration program and the service centre ----------------------------------

TDKDJManager::~TDKDJManager() {
  if (FVelQTLink) StopServingVQTCallback(FVelQTLink.get());
}

TVelQTIntf& TDKDJManager::VelQTLink() {
  if (!FVelQTLink) FVelQTLink = std::make_unique<TVelQTIntf>(RequireSubAppInfo()->GetAppDir(), &VQTTokenKey);
  return *FVelQTLink;
}

bool TDKDJManager::CanShowVQTShade(bool checkSelection) {
  return RunGuarded("TDKDJManager.CanShowVQTShade", static_cast<IErrorInfo*>(nullptr), false, [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    // Not when the user chose the other new edition.
    if (checkSelection && platform->GetProductCode() == "97" &&
        RequireSubAppInfo()->ReadUserValue("SysConfig", "SelNGOrVQT2", "") == "B2")
      return false;
    // The platform's own answer, asked with the client's parameters.
    if (platform->GetFuncState("L3").empty()) return false;
    std::string params;
    SetVQTFuncParams(params);
    platform->CallFunc("L3", "L3001-05", params);
    return ParamValueAsBoolean(RequireBaseFuncs()->GetParam(params, "showShade"));
  });
}

void TDKDJManager::SetVQTFuncParams(std::string& params) {
  RunGuarded("TDKDJManager.SetVQTFuncParams", static_cast<IErrorInfo*>(nullptr), [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const bool qmng = platform->GetProductCode() == "97";
    const std::pair<const char*, std::string> pairs[] = {
        {"channelCode", qmng ? "QMNG" : "DKDJ"},
        {"nsrsbh", RequireCurrentKjywrInfo()->GetKJYWRBM()},
        {"locationCode", platform->GetCurrentXZQHDM()},
        {"VelQTParamsCallBack", qmng ? std::to_string(reinterpret_cast<uintptr_t>(&GetVQTStartParams)) : ""},
    };
    // Written into a copy, so that a failure leaves the caller's parameters whole.
    ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
    std::string written = params;
    for (const auto& [key, value] : pairs) RefuseParamSeparator(key, value);
    for (const auto& [key, value] : pairs)
      if (qmng || std::string_view(key) != "VelQTParamsCallBack") funcs->SetParam(written, key, value);
    // The platform's callback serves this manager's link from now on.
    if (qmng) ServeVQTCallback(&VelQTLink());
    params = std::move(written);
  });
}

void TDKDJManager::ExecuteRIZoVeZavudEri(bool start) {
  RunGuarded("ExecuteRIZoVeZavudEri", static_cast<IErrorInfo*>(nullptr), [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    // Only an installed service centre is started or stopped.
    const std::string program = ServiceCentreProgram(platform->GetProductDir("93"));
    std::error_code ec;
    if (program.empty() || !std::filesystem::is_regular_file(program, ec)) return;
    // Every local agent's code goes to the service centre.
    ComPtr<IKjywrInfos> all = Required(RequireKjywrInfoManager()->GetAll(), "企业列表");
    std::vector<std::string> codes;
    for (int i = 0; i < all->GetCount(); ++i) codes.push_back(Required(all->Get(i), "企业信息")->GetKJYWRBM());
    const std::string args = ServiceCentreArguments(start, platform->GetCurrentXZQHDM(), codes);
    // One argument, no shell: an agent code cannot become a command.
    std::string error;
    if (!StartProgram(program, {args}, error)) throw Exception(error);
  });
}

}  // namespace vv
