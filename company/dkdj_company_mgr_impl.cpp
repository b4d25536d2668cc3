#include "company/dkdj_company_mgr_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/company_fields.h"
#include "frame/company_summary.h"
#include "frame/db_transaction.h"
#include "frame/process.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/exceptions.h"
#include "company/company_ini.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/ca_intf.h"
#include "frame/host/rdcj_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/platform_intf.h"
#include "frame/host/required_services.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/service_frame.h"
#include "frame/text/change_text.h"
#include "frame/text/dates.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kStartTypeKey = "STARTTYPE";

constexpr const char* kDescribeCompaniesSQL = "SELECT * FROM KJYWRXXB";
constexpr const char* kDescribeCompaniesHead = "当前数据库企业信息列表：";
constexpr const char* kDescribeBadIdLog = "TDKDJCompanyManager.DescribeDBCompanyList 企业【%s】的扣缴义务人ID【%s】不是整数。";
constexpr const char* kHDXXCountSQL =
    "SELECT SUM(HDXX) AS HDXXCOUNT FROM (SELECT COUNT(1) AS HDXX FROM PZB_NEW WHERE KJYWRID = %d UNION SELECT "
    "COUNT(1) AS HDXX FROM PZB WHERE KJYWRID = %d)";

constexpr const char* kUpdateProgressText = "正在更新企业信息，请稍候...";
constexpr const char* kProgressCaption = "进度";
constexpr const char* kCheckingCaption = "正在校验授权信息，请稍候...";
constexpr const char* kDownloadingCaption = "正在下载核定信息，请稍候...";
constexpr const char* kProcessingCaption = "正在处理企业信息，请稍候...";

constexpr const char* kUnRegisteOperLog = "注销企业：ID【%d】，税号【%s】，申报方式【%d】，登记序号【%s】";

// The log texts and their first and later setter lines of each logged view.
struct ViewLines {
  const char* first;
  const char* replaced;
};
constexpr ViewLines kMutilSelectorLines = {"DKDJCompanyManager.MutilSelector 多企业管理界面初始化。",
                                           "DKDJCompanyManager.MutilSelector 多企业管理界面被重置。"};
constexpr ViewLines kCompanyPickerLines = {"DKDJCompanyManager.CompanyPicker 报验户选择器初始化。",
                                           "DKDJCompanyManager.CompanyPicker 报验户选择器被重置。"};
constexpr ViewLines kBranchSetterLines = {"DKDJCompanyManager.BranchSetter 分部门设置初始化。",
                                          "DKDJCompanyManager.BranchSetter 分部门设置被重置。"};
constexpr ViewLines kRegisteViewLines = {"DKDJCompanyManager.RegisteView 注册向导界面初始化。",
                                         "DKDJCompanyManager.RegisteView 注册向导界面被重置。"};
constexpr ViewLines kLoginViewLines = {"DKDJCompanyManager.LoginView 登录界面初始化。",
                                       "DKDJCompanyManager.LoginView 登录界面被重置。"};
constexpr ViewLines kBranchSelectorLines = {"DKDJCompanyManager.BranchSelector 分部门选择界面初始化。",
                                            "DKDJCompanyManager.BranchSelector 分部门选择界面被重置。"};
constexpr ViewLines kOperatorCollectorLines = {"DKDJCompanyManager.OperatorCollector 操作员采集界面初始化。",
                                               "DKDJCompanyManager.OperatorCollector 操作员采集界面被重置。"};

// Stores view in field with its setter's log line.
template <class V>
void SetLoggedView(ComPtr<V>& field, V* view, const ViewLines& lines) {
  LogMsg(field ? lines.replaced : lines.first);
  field = view;
}

// A new record with company's properties.
ComPtr<IKjywrInfo> CopyOf(IKjywrInfo* company) {
  ComPtr<IKjywrInfo> copy = Required(GlobalAccess()->NewKjywrInfo(), "扣缴义务人信息");
  copy->AssignProps(company);
  return copy;
}

bool SameDay(TDateTime a, TDateTime b) { return std::floor(a) == std::floor(b); }

// Removes the mark of a registration just now, when there is one, logging
// logText and the code it named. True when there was one.
bool RemoveLoginedMark(const char* logText) {
  ComPtr<INamedValueList> shared = RequireSharedValues();
  const int index = shared->IndexOf(kSystemLoginedName);
  if (index < 0) return false;
  const std::string code = shared->GetValue(kSystemLoginedName, 0);
  shared->Delete(index);
  LogMsg(logText + code);
  return true;
}

}  // namespace

// --- the service unit ----------------------------------------------------------------

const ClassRef kTDKDJCompanyManagerClass = MakeClassRef<TDKDJCompanyManager>();

void RegisterDKDJCompanyManager() {
  RegisterServiceClassByGUID(IDKDJCompanyManager::kIID, &kTDKDJCompanyManagerClass);
}
void UnRegisterDKDJCompanyManager() { UnRegisterServiceClassByGUID(IDKDJCompanyManager::kIID); }

// --- construction -----------------------------------------------------------------------

TDKDJCompanyManager::TDKDJCompanyManager() {
  RunUntraced("TDKDJCompanyManager.Create", static_cast<IErrorInfo*>(nullptr), [&] { FErrorInfo = NewErrorInfo(); });
  RunUntraced("TDKDJCompanyManager.Create", FErrorInfo, [&] {
    FCompanyList = RequireKjywrInfoManager()->NewKjywrInfos();
    std::string params;
    if (RequirePlatformManager()->GetProductCode() == kVQT2ProductCode)
      RequireBaseFuncs()->SetParam(params, kStartTypeKey, "1");
    InitDKDJBaseInfo(params);
  });
  RunUntraced("TDKDJCompanyManager.Create", FErrorInfo, [&] {
    FManagHelper = Make<TDKDJManageHelper>([this] { return GetAllCompanies(); });
    FCompanyDownLoader = Make<TDKDJCompanyDownLoader>();
    FHDXXDownloader = Make<TDKDJHdxxDownLoader>();
    FEpportalReact = std::make_unique<TEpportalReact>();
  });
  // The date-time in milliseconds (about 4e12 today) needs 64 bits; its low and
  // high halves both go into the seed.
  const auto nowMs = static_cast<uint64_t>(static_cast<int64_t>(Now() * 86400000.0));
  FRandom.seed(static_cast<std::mt19937::result_type>(GetTickCount() ^ nowMs ^ (nowMs >> 32)));
}

void TDKDJCompanyManager::InitDKDJBaseInfo(const std::string& params) {
  RunGuarded("TDKDJCompanyManager.InitDKDJBaseInfo", FErrorInfo, [&] {
    UseClientFormatSettings();
    GlobalAccess()->InitEnv(params);
  });
}

// --- views ------------------------------------------------------------------------------

void TDKDJCompanyManager::SetMutilSelector(IDKDJMutilSelector* view) {
  SetLoggedView(FMutilSelector, view, kMutilSelectorLines);
}
void TDKDJCompanyManager::SetCompanyPicker(IDKDJCompanyPicker* view) {
  SetLoggedView(FCompanyPicker, view, kCompanyPickerLines);
}
void TDKDJCompanyManager::SetBranchSetter(IDKDJBranchSetter* view) {
  SetLoggedView(FBranchSetter, view, kBranchSetterLines);
}
void TDKDJCompanyManager::SetRegisteView(IDKDJRegisteView* view) {
  SetLoggedView(FRegisteView, view, kRegisteViewLines);
}
void TDKDJCompanyManager::SetLoginView(IDKDJLoginView* view) { SetLoggedView(FLoginView, view, kLoginViewLines); }
void TDKDJCompanyManager::SetBranchSelector(IDKDJBranchSelector* view) {
  SetLoggedView(FBranchSelector, view, kBranchSelectorLines);
}
void TDKDJCompanyManager::SetOperatorCollector(IDKDJOperatorCollector* view) {
  SetLoggedView(FOperatorCollector, view, kOperatorCollectorLines);
}

ComPtr<IDKDJRegisteInfo> TDKDJCompanyManager::NewRegisteInfo() { return Make<TDKDJRegisteInfo>(); }

// --- the login road and the registration ---------------------------------------------------

bool TDKDJCompanyManager::SystemLogin(IProgressView* progress) {
  return RunGuarded("TDKDJCompanyManager.SystemLogin", FErrorInfo, false, [&] {
    // Each login answers for itself: a reason of an earlier call is never shown.
    FErrorInfo->Clear();
    // The mark of a registration just now serves this login only: whatever way
    // this call ends, none is left for a later one.
    ScopeExit dropMark("TDKDJCompanyManager.SystemLogin",
                       [] { RemoveLoginedMark("TDKDJCompanyManager.SystemLogin 本次登录未使用，移除System_Logined："); });
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    InitPreLoginInfo();
    if (!FPreLogin) {
      FErrorInfo->SetError(kErrBusiness, kNoPreLoginMsg);
      LogMsg(std::string("TDKDJCompanyManager.SystemLogin FPreLogin = nil，详情：") + kNoPreLoginMsg);
      return false;
    }
    ComPtr<IKjywrInfo> company;
    FPreLogin->PreLoginProcess(view.get(), company);
    if (!company) {
      TakeError(FPreLogin->GetErrorInfo().get());
      return false;
    }
    if (FPreLogin->GetPreLoginType() == ptThird) OperatorCollect();
    // The registration view registered and logged in the company just now.
    if (RemoveLoginedMark("TDKDJCompanyManager.SystemLogin 注册向导已登录企业，使用并移除System_Logined："))
      return true;
    return Login(company.get(), view.get());
  });
}

void TDKDJCompanyManager::InitPreLoginInfo() {
  RunGuarded("TDKDJCompanyManager.InitPreLoginInfo", FErrorInfo, [&] {
    FPreLogin = nullptr;
    if (RequireSysConfig()->IsEpportalEnv() || RequireSubAppInfo()->IsNSGL())
      FPreLogin = Make<TDKDJPreLoginEpportal>();
    else if (GlobalAccess()->GetLoginKind() == "1")
      FPreLogin = Make<TDKDJPreLoginThird>();
    else
      FPreLogin = Make<TDKDJPreLoginShortCut>();
    LogMsg(std::string("TDKDJCompanyManager.InitPreLoginInfo 当前环境的登录方式为：") +
           PreLoginTypeName(FPreLogin->GetPreLoginType()));
  });
}

void TDKDJCompanyManager::OperatorCollect() {
  if (!FOperatorCollector) {
    LogMsg("TDKDJCompanyManager.SystemLogin OperatorCollect FOperatorCollector= nil。");
    return;
  }
  // Whatever the view does, the login goes on.
  try {
    std::string text;
    FOperatorCollector->Execute(text);
  } catch (...) {
  }
}

bool TDKDJCompanyManager::Login(IKjywrInfo* company, IProgressView* progress) {
  return RunGuarded("TDKDJCompanyManager.Login", FErrorInfo, false, [&] {
    if (!company || company->GetKJYWRBM().empty()) {
      FErrorInfo->SetError(kErrBusiness, kLoginNoCompanyMsg);
      LogMsg(std::string("TDKDJCompanyManager.Login AKJYWR is empty，提示：") + kLoginNoCompanyMsg);
      return false;
    }
    LogMsg(Format("**********企业ID【%d】名称【%s】税号【%s】登记序号【%s】申报模式【%d】准备登录系统。**********",
                  {company->GetKJYWRID(), company->GetKJYWRMC(), company->GetKJYWRBM(), company->GetDJXH(),
                   IntPropOf(company, "SBMS")}));
    ComPtr<IKjywrInfos> valid = GetValidCompanies();
    if (!valid || valid->IndexOf(company) < 0) {
      FErrorInfo->SetError(kErrBusiness, kUnknownCompanyMsg);
      LogMsg("TDKDJCompanyManager.Login 登录时传入的扣缴义务人实例在内存中不存在。");
      return false;
    }
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    if (!DoLogin(company, view.get())) return false;
    FLoginKjywr = company;
    return true;
  });
}

bool TDKDJCompanyManager::DoLogin(IKjywrInfo* company, IProgressView* progress) {
  bool result = false;
  RunGuarded("TDKDJCompanyManager.DoLogin", FErrorInfo, [&] {
    // A registration just now stands in for the certificate check.
    if (!RemoveLoginedMark("TDKDJCompanyManager.DoLogin 跳过证书校验，使用并移除System_Logined：")) {
      const int check = SecurityCheck(company, progress);
      if (check == kResultFail) return;
      if (check != kResultOk) LogMsg(Format("TDKDJCompanyManager.DoLogin 证书校验结果：%d，继续登录。", {check}));
    }
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    if (!platform->IsMultiCompany()) platform->SwitchCompanyContext(company->GetKJYWRBM());
    if (UpdateCompanyInfo(company, "", progress) == kUpdateTaxNoChanged) return;
    RequireCurrentKjywrInfo()->AssignProps(company);

    std::string params;
    if (!InitDKDJBusinessInfo(params, progress)) {
      RequireUIManager()->ShowMessage(kBusinessInfoFailedMsg, 0);
      EndOwnProcess(-1);
      Sleep(50);
      return;
    }
    result = true;

    if (ComPtr<IRDCJManager> rdcj = RDCJManager()) {
      rdcj->Record("isFirstLogin", FIsFirstLogin ? "True" : "False");
      if (FPreLogin) rdcj->Record("loginType", PreLoginTypeName(FPreLogin->GetPreLoginType()));
    }
    bool runAfterLogin = true;
    if (FIsFirstLogin) {
      FIsFirstLogin = false;
      if (platform->GetProductCode() == "93") runAfterLogin = false;
    } else if (IsMutilSubAppExist() && platform->GetProductCode() != "13" && !RequireSysConfig()->IsEpportalEnv()) {
      const std::string companyId = platform->GetCompanyId(company->GetKJYWRBM());
      const int id = IsDigits(companyId) && !companyId.empty() ? IntOfText(companyId) : -1;
      if (id == -1) LogMsg("TDKDJCompanyManager.DoLogin 门户中未找到企业【" + company->GetKJYWRBM() + "】，当前企业ID置为-1。");
      platform->SetCurrentCompany(id, "");
    }
    if (runAfterLogin && FAfterLoginProc) {
      std::string text;
      FAfterLoginProc(text);
    }
    WriteQYXXToCommonFile(company);
  });
  return result;
}

int TDKDJCompanyManager::SecurityCheck(IKjywrInfo* company, IProgressView* progress) {
  return RunGuarded("TDKDJCompanyManager.SecurityCheck", FErrorInfo, kResultFail, [&] {
    const std::string region = RequirePlatformManager()->GetCurrentXZQHDM();
    if (region != "31" && region != "3100") return kResultOk;
    if (RequireCZYManager()->GetSFQY() || IntPropOf(company, "SBMS") == 0) return kResultOk;
    ComPtr<ISHCAManager> ca = Required(SHCAManager(), "证书安全接口");
    const int result = ca->SecurityCheck(company, progress);
    if (result != kResultOk) TakeError(ca->GetErrorInfo().get());
    return result;
  });
}

bool TDKDJCompanyManager::InitDKDJBusinessInfo(std::string& params, IProgressView* progress) {
  const uint32_t start = GetTickCount();
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  const bool result = RunGuarded("TDKDJCompanyManager.InitDKDJBusinessInfo", FErrorInfo, false, [&] {
    view->SetPosition(0);
    view->Start("正在初始化申报信息，请稍候...", 100, kProgressCaption);
    ProgressGuard finish(view);
    ComPtr<ISBInfo> sb = RequireSBInfo();
    sb->Init();
    view->SetPosition(RandomBelow(30));
    if (GlobalAccess()->GetRunFlag() == "0") {
      TraceCurrentCompanySummary();
      if (!LoadIncomeMonthTaxpayers(params, view.get(), FErrorInfo.get())) return false;
    }
    view->SetCaption("正在加载核定信息，请稍候...");
    RequireCodeDictService()->Reload(0);
    view->SetPosition(view->GetPosition() + RandomBelow(40));

    if (!OpenIncomeMonthRecord(FErrorInfo.get())) return false;
    view->SetCaption("正在初始化业务信息，请稍候...");
    RefreshDeclarationTaxItems();
    return true;
  });
  if (ComPtr<IRDCJManager> rdcj = RDCJManager()) rdcj->Record("initBusinessConsume", std::to_string(GetTickCount() - start));
  return result;
}

bool TDKDJCompanyManager::IsMutilSubAppExist() {
  return RunGuarded("TDKDJCompanyManager.IsMutilSubAppExist", FErrorInfo, false, [&] {
    std::vector<std::string> codes;
    RequirePlatformManager()->GetSubAppCodes(codes);
    auto has = [&](const char* code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    int n = static_cast<int>(codes.size());
    for (const char* code : {"07400100010000", "03350100030000", "01015800010000", "07620100010000", "22190100010000"})
      if (has(code)) --n;
    if (has("01015300010000")) {
      static const std::string kCountedTypes = "421、422、423、522、172, 412、410、411、413, 171、523";
      bool counted = false;
      ComPtr<IKjywrInfos> valid = GetValidCompanies();
      for (int i = 0; valid && !counted && i < valid->GetCount(); ++i) {
        const std::string jjlx = valid->Get(i)->GetPropTextByName("JJLX");
        counted = !jjlx.empty() && kCountedTypes.find(jjlx) != std::string::npos;
      }
      if (!counted) --n;
    }
    return n > 1;
  });
}

namespace {

bool IsShanghaiRegion() {
  const std::string region = RequirePlatformManager()->GetCurrentXZQHDM();
  return region == "31" || region == "3100";
}
bool IsExternalLoginEnv() { return GlobalAccess()->GetLoginKind() == "1" || RequireSysConfig()->IsEpportalEnv(); }
bool IsNot93Product() { return RequirePlatformManager()->GetProductCode() != "93"; }

// A view shown with the progress display hidden, and the display shown again
// afterwards, also when the view raises.
template <class Show>
void WithProgressHidden(IProgressView* progress, Show show) {
  const bool shown = progress->IsShown();
  if (shown) progress->Finish();
  ScopeExit again("TDKDJCompanyManager.DoRegisteCompany", [&] {
    if (shown) progress->ShowAgain();
  });
  show();
}

}  // namespace

void TDKDJCompanyManager::RegisteCompany(IDKDJRegisteInfo* info, IProgressView* progress,
                                         ComPtr<IKjywrInfo>& company) {
  company = nullptr;
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  RunGuarded("TDKDJCompanyManager.RegisteCompany", FErrorInfo, [&] {
    FErrorInfo->Clear();
    view->Start("正在注册企业，请稍候...", 100, kProgressCaption);
    ProgressGuard finish(view);
    if (!info) {
      FErrorInfo->SetError(kErrBusiness, kRegNoInfoMsg);
      LogMsg("TDKDJCompanyManager.RegisteCompany 参数ARegister为空。");
      return;
    }
    std::string message;
    if (!info->Verify(message)) {
      FErrorInfo->SetError(kErrBusiness, message);
      return;
    }
    if (info->GetRegisteMode() != 1 && info->GetRegisteMode() != 2) {
      const std::string code = info->GetKJYWRBM();
      if (code.empty()) throw Exception(kRegNoCodeMsg);
      ComPtr<IKjywrInfos> valid = GetValidCompanies();
      if (!valid) return;
      if (const int index = valid->IndexOfCode(code); index >= 0) {
        const bool branches = IsNot93Product() && IntPropOf(valid->Get(index).get(), "FBMSBBABZ") != 0;
        if (!branches) {
          FErrorInfo->SetErrorFmt(kErrBusiness, kRegDuplicateFmt, {code});
          return;
        }
      }
    }
    view->SetCaption("正在下载企业信息，请稍候...");
    view->SetPosition(RandomBelow(10));
    ComPtr<IKjywrInfos> downloaded;
    if (!DoDownloadCompany(info, downloaded, view.get())) return;
    if (!downloaded || downloaded->GetCount() == 0) throw Exception(kRegUnexpectedMsg);
    view->SetPosition(view->GetPosition() + RandomBelow(50));
    view->SetCaption(kProcessingCaption);
    DoRegisteCompany(info, downloaded.get(), view.get(), company);
  });
}

bool TDKDJCompanyManager::DoDownloadCompany(IDKDJRegisteInfo* info, ComPtr<IKjywrInfos>& companies,
                                            IProgressView*) {
  const uint32_t start = GetTickCount();
  const bool result = RunGuarded("TDKDJCompanyManager.DoDownloadCompany", FErrorInfo, false, [&] {
    if (!FCompanyDownLoader) {
      Fail("TDKDJCompanyManager.RegisteCompany FCompanyDownLoader = nil，详情：", kRegNoDownloaderMsg);
      return false;
    }
    if (companies) companies->Clear();
    const int r = FCompanyDownLoader->DoDownLoad(info, companies, nullptr);
    if (r == kDownloadFound && companies && companies->GetCount() > 0) return true;
    if (!info->GetOnlineRegiste() && r == kDownloadNoAnswer) {
      ComPtr<IKjywrInfo> offline = Required(GlobalAccess()->NewKjywrInfo(), "扣缴义务人信息");
      offline->SetKJYWRBM(info->GetKJYWRBM());
      offline->SetSWDJZH(info->GetKJYWRBM());
      offline->SetKJYWRMC(info->GetKJYWRMC());
      offline->SetOnlineFlag(false);
      if (IsShanghaiRegion()) offline->SetPropTextByName("DZBSZH", info->GetParam());
      if (!companies) companies = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
      companies->Add(offline.get());
      return true;
    }
    TakeError(FCompanyDownLoader->GetErrorInfo().get());
    return false;
  });
  if (ComPtr<IRDCJManager> rdcj = RDCJManager()) rdcj->Record("fetchCompanyList", std::to_string(GetTickCount() - start));
  return result;
}

void TDKDJCompanyManager::MatchList(IKjywrInfos* downloaded, IKjywrInfos* local, ComPtr<IKjywrInfos>& valid,
                                    ComPtr<IKjywrInfos>& invalid) {
  RunGuarded("TDKDJCompanyManager.MatchList", FErrorInfo, [&] {
    if (!downloaded || !local) throw Exception(kRegBadParamsMsg);
    valid = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
    if (invalid)
      invalid->Clear();
    else
      invalid = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
    for (int i = 0; i < downloaded->GetCount(); ++i) {
      ComPtr<IKjywrInfo> d = downloaded->Get(i);
      if (!d || d->GetKJYWRBM().empty()) continue;
      for (int j = 0; j < local->GetCount(); ++j) {
        ComPtr<IKjywrInfo> l = local->Get(j);
        if (!l) continue;
        const bool match = SameText(l->GetKJYWRBM(), d->GetKJYWRBM()) ||
                           (!d->GetDJXH().empty() && SameText(d->GetDJXH(), l->GetDJXH()));
        if (!match) continue;
        IKjywrInfos* into = l->IsValid() ? valid.get() : invalid.get();
        if (into->IndexOf(l.get()) < 0) into->Add(l.get());
      }
    }
  });
}

int TDKDJCompanyManager::MaxValidKJYWRID() {
  return RunGuarded("TDKDJCompanyManager.MaxValidKJYWRID", FErrorInfo, kResultFail, [&] {
    constexpr const char* kSQL = "SELECT MAX(KJYWRID) FROM KJYWRXXBMFB";
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBQuery> query = db->NewQuery(nullptr);
    if (!query || !query->OpenSQL(kSQL)) {
      LogMsg(Format("TDKDJCompanyManager.MaxValidKJYWRID 执行SQL：【%s】失败，错误原因：%s",
                    {kSQL, query ? query->GetLastError() : db->GetLastError()}));
      FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
      return kResultFail;
    }
    if (query->Eof()) return 0;
    ComPtr<IDBValue> value = query->GetFields()->Get(0);
    return value->IsNull() ? 0 : value->AsInteger() + 1;
  });
}

void TDKDJCompanyManager::DoRegisteCompany(IDKDJRegisteInfo* info, IKjywrInfos* downloaded,
                                           IProgressView* progress, ComPtr<IKjywrInfo>& company) {
  company = nullptr;
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  // The out company is none after every failure, an exception's too.
  const bool done = RunGuarded("TDKDJCompanyManager.DoRegisteCompany", FErrorInfo, false, [&] {
    ComPtr<IKjywrInfos> all = GetAllCompanies();
    if (!all) return false;
    ComPtr<IKjywrInfos> valid, invalid;
    MatchList(downloaded, all.get(), valid, invalid);
    if (!valid || !downloaded || downloaded->GetCount() == 0) throw Exception("not predicted situation");

    if (valid->GetCount() > 0) {
      if (IsExternalLoginEnv()) {
        if (valid->GetCount() > 1 && FBranchSelector) {
          ComPtr<IKjywrInfo> chosen;
          WithProgressHidden(view.get(), [&] { FBranchSelector->Execute(valid.get(), chosen); });
          if (!chosen) FErrorInfo->SetError(kErrBusiness, kRegNoBranchChosenMsg);
          company = chosen;
        } else {
          company = valid->Get(0);
        }
        return company != nullptr;
      }
      ComPtr<IKjywrInfo> first = valid->Get(0);
      if (!(IntPropOf(first.get(), "FBMSBBABZ") == 1 && IsNot93Product())) {
        FErrorInfo->SetErrorFmt(kErrBusiness, kRegDuplicateFmt, {first->GetKJYWRBM()});
        return false;
      }
    }

    ComPtr<IKjywrInfo> chosen;
    if (downloaded->GetCount() > 1) {
      if (!FCompanyPicker) {
        Fail("TDKDJCompanyManager.DoRegisteCompany FCompanyPicker = nil，详情：", kMgrNoStoreMsg);
        return false;
      }
      WithProgressHidden(view.get(), [&] { FCompanyPicker->Execute(downloaded, chosen); });
      if (!chosen) {
        Fail("TDKDJCompanyManager.DoRegisteCompany LKJYWR = nil，详情：", kRegCancelledMsg);
        return false;
      }
    } else {
      chosen = downloaded->Get(0);
    }
    for (int i = 0; i < valid->GetCount(); ++i) {
      ComPtr<IKjywrInfo> v = valid->Get(i);
      if (SameText(v->GetDJXH(), chosen->GetDJXH())) {
        FErrorInfo->SetErrorFmt(kErrBusiness, kRegDuplicateFmt, {v->GetKJYWRBM()});
        return false;
      }
    }

    ComPtr<IKjywrInfo> earlier = invalid && invalid->GetCount() > 0 ? invalid->Get(0) : nullptr;
    if (earlier) {
      chosen->SetKJYWRID(earlier->GetKJYWRID());
    } else {
      const int id = MaxValidKJYWRID();
      // Without a free id nothing is written anywhere.
      if (id == kResultFail) return false;
      chosen->SetKJYWRID(id);
    }
    const int position = view->GetPosition();
    view->SetPosition(position + RandomBelow(100 - position));
    view->SetCaption("正在处理企业信息，请稍候....");
    if (!FEpportalReact->BaseInfoPerfection(chosen.get())) {
      TakeError(FEpportalReact->FErrorInfo.get());
      return false;
    }
    if (!DeclarePasswordCheck(info, chosen.get(), view.get())) return false;
    if (IsShanghaiRegion()) chosen->SetPropTextByName("DZBSZH", info->GetParam());
    // A registration is stored registered.
    chosen->SetValid(true);
    if (!FManagHelper->SaveCompany(chosen.get())) {
      TakeError(FManagHelper->GetErrorInfo().get());
      if (FErrorInfo->GetErrorMsg().empty())
        LogMsg("TDKDJCompanyManager.DoRegisteCompany 保存企业出错，但辅助类无日志记录。");
      return false;
    }

    // Stored: the registration stands from here on. What follows only tells of
    // it, and a failure of that is logged, never taken for a failed registration.
    auto six = [](IKjywrInfo* c) -> FormatArgs {
      return {c->GetKJYWRID(), c->GetKJYWRBM(), c->GetKJYWRMC(), IntPropOf(c, "SBMS"), c->GetDJXH(),
              c->IsValid() ? "True" : "False"};
    };
    std::string operLine;
    if (!earlier) {
      operLine = Format("新增企业：ID【%d】，税号【%s】，名称【%s】，注册方式【%d】，登记序号【%s】",
                        {chosen->GetKJYWRID(), chosen->GetKJYWRBM(), chosen->GetKJYWRMC(),
                         IntPropOf(chosen.get(), "SBMS"), chosen->GetDJXH()});
      FCompanyList->Add(chosen.get());
      company = chosen;
    } else {
      FormatArgs args = six(earlier.get());
      for (const auto& a : six(chosen.get())) args.push_back(a);
      operLine = Format("更新企业：原ID【%d】，原税号【%s】，原名称【%s】，原注册方式【%d】，原登记序号【%s】，"
                        "原有效性【%s】；ID【%d】，税号【%s】，名称【%s】，注册方式【%d】，登记序号【%s】，"
                        "有效性【%s】。",
                        args);
      // The object in the cached list stays the same.
      earlier->AssignProps(chosen.get());
      company = earlier;
    }
    // The host's company list is its own until read again: it follows the tables
    // the save wrote.
    RunUntraced("TDKDJCompanyManager.DoRegisteCompany", nullptr, [&] {
      if (RequireKjywrInfoManager()->Reload() != 0)
        LogMsg("TDKDJCompanyManager.DoRegisteCompany 重新读取宿主企业列表失败。");
    });
    RunUntraced("TDKDJCompanyManager.DoRegisteCompany", nullptr, [&] { GlobalAccess()->WriteOperLog(operLine); });
    WriteQYXXToCommonFile(company.get());
    return true;
  });
  if (!done) company = nullptr;
}

bool TDKDJCompanyManager::DeclarePasswordCheck(IDKDJRegisteInfo* info, IKjywrInfo* company, IProgressView* progress) {
  // Traced and logged under its own name; its failure is stored under the
  // manager's, as every other operation's is.
  return RunGuarded({"DeclarePasswordCheck", "TDKDJCompanyManager.DeclarePasswordCheck"}, FErrorInfo, false,
                    [&] { return DoDeclarePasswordCheck(info, company, progress); });
}

bool TDKDJCompanyManager::DoDeclarePasswordCheck(IDKDJRegisteInfo* info, IKjywrInfo* company,
                                                 IProgressView* progress) {
  if (!info->GetOnlineRegiste() || !RequireSysConfig()->IsSBMMCheckOn()) {
    if (!info->GetOnlineRegiste()) LogMsg("DeclarePasswordCheck 非在线注册，跳过申报密码校验。");
    return true;
  }
  const uint32_t start = GetTickCount();
  ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
  if (!current) {
    FErrorInfo->SetError(kErrBusiness, kRegNoCurrentCompanyMsg);
    return false;
  }
  ComPtr<IKjywrInfo> kept = CopyOf(current.get());
  ScopeExit putBack("DeclarePasswordCheck", [&] {
    current->AssignProps(kept.get());
    if (ComPtr<IRDCJManager> rdcj = RDCJManager())
      rdcj->Record("securitySBMMConsume", std::to_string(GetTickCount() - start));
  });
  const int position = progress->GetPosition();
  progress->SetPosition(position + RandomBelow(100 - position));
  progress->SetCaption("正在进行申报密码校验，请稍候...");
  current->AssignProps(company);
  ComPtr<ICAManager> ca = RequireCAManager();
  std::string message;
  const bool passed = ca->CheckSBMM(info->GetPassword(), message) == kResultOk;
  ca->EndSBMMCheck(true);
  if (!passed) FErrorInfo->SetError(kErrBusiness, message);
  return passed;
}

// --- the company lists --------------------------------------------------------------------

ComPtr<IKjywrInfos> TDKDJCompanyManager::GetAllCompanies() {
  if (!FManagHelper) {
    Fail("TDKDJCompanyManager.GetAllCompanies FManagHelper = ni，提示：", kMgrNoStoreMsg);
    return nullptr;
  }
  if (!FCompanyList || FCompanyList->GetCount() == 0) {
    // The store answers no list on failure; the manager keeps its own (empty) one.
    ComPtr<IKjywrInfos> loaded = FCompanyList;
    if (FManagHelper->LoadCompanies(loaded))
      FCompanyList = loaded;
    else
      TakeError(FManagHelper->GetErrorInfo().get());
    if (!FCompanyList) FCompanyList = RequireKjywrInfoManager()->NewKjywrInfos();
  }
  if (!FDBListLogged) {
    const std::string text = DescribeDBCompanyList();
    LogMsg(text);
    FDBListLogged = !text.empty();
  }
  return FCompanyList;
}

std::string TDKDJCompanyManager::DescribeDBCompanyList() {
  auto failed = [&](const std::string& log) {
    FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
    LogMsg(log);
    return std::string();
  };
  // GetAllCompanies has no guard: nothing stored may raise out of here.
  try {
    ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
    if (!query || !query->OpenSQL(kDescribeCompaniesSQL))
      return failed(std::string("SQL ERROR: ") + kDescribeCompaniesSQL);
    // Only the two columns the line names are read, each found once.
    ComPtr<IDBFields> fields = query->GetFields();
    ComPtr<IDBValue> code = fields->FieldByName("KJYWRBM"), id = fields->FieldByName("KJYWRID");
    std::string text = kDescribeCompaniesHead;
    for (; !query->Eof(); query->Next()) {
      const std::string codeText = code->AsString(), idText = id->IsNull() ? "0" : id->AsString();
      const std::optional<int64_t> n = BareIntegerOf(kBareValue, idText);
      if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
        return failed(Format(kDescribeBadIdLog, {codeText, idText}));
      text += codeText + "_" + std::to_string(*n) + "|";
    }
    return text;
  } catch (const std::exception& e) {
    return failed(std::string("TDKDJCompanyManager.DescribeDBCompanyList ") + e.what());
  }
}

ComPtr<IKjywrInfos> TDKDJCompanyManager::GetValidCompanies() {
  return RunGuarded("TDKDJCompanyManager.GetValidCompanies", FErrorInfo, ComPtr<IKjywrInfos>(), [&] {
    ComPtr<IKjywrInfos> all = GetAllCompanies();
    if (!all) return ComPtr<IKjywrInfos>();
    ComPtr<IKjywrInfos> valid = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
    for (int i = 0; i < all->GetCount(); ++i)
      if (ComPtr<IKjywrInfo> c = all->Get(i); c && c->IsValid()) valid->Add(c.get());
    return valid;
  });
}

bool TDKDJCompanyManager::IsKnownCompany(IKjywrInfo* company) {
  if (!company) return false;
  if (FCompanyList && FCompanyList->IndexOf(company) >= 0) return true;
  ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
  return current && current.get() == company;
}

// --- the update -------------------------------------------------------------------------------

int TDKDJCompanyManager::UpdateCompanyInfo(IKjywrInfo* company, const std::string& params,
                                           IProgressView* progress) {
  return RunGuarded("TDKDJCompanyManager.UpdateCompanyInfo", FErrorInfo, kResultFail, [&] {
    if (!company) {
      Fail("TDKDJCompanyManager.UpdateCompanyInfo AKJYWR = nil，详情：", kUpdateNoCompanyMsg);
      return kResultFail;
    }
    if (!IsKnownCompany(company)) {
      FErrorInfo->SetError(kErrBusiness, kUnknownCompanyMsg);
      ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
      LogMsg("TDKDJCompanyManager.UpdateCompanyInfo 更新企业信息时传入的扣缴义务人实例异常：" +
             Format("FCompanyList.IndexOf(AKJYWR) = %d，AKJYWR <> KjywrInfo = %s，提示：%s",
                    {FCompanyList ? FCompanyList->IndexOf(company) : -1,
                     current.get() != company ? "True" : "False", kUnknownCompanyMsg}));
      return kResultFail;
    }
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    return DoUpdateCompanyInfo(company, params, view.get());
  });
}

int TDKDJCompanyManager::DoUpdateCompanyInfo(IKjywrInfo* company, const std::string& params,
                                             IProgressView* progress) {
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  view->Start(kUpdateProgressText, 100, kProgressCaption);
  ProgressGuard finish(view.get());
  return RunGuarded("TDKDJCompanyManager.DoUpdateCompanyInfo", FErrorInfo, kResultFail, [&] {
    if (!company) {
      Fail("TDKDJCompanyManager.DoUpdateCompanyInfo AKJYWR = nil，详情：", kUpdateFailedMsg);
      return kResultFail;
    }
    if (!FHDXXDownloader) {
      Fail("TDKDJCompanyManager.DoUpdateCompanyInfo FHDXXDownloader = nil，详情：", kUpdateFailedMsg);
      return kResultFail;
    }
    view->SetPosition(RandomBelow(10));
    view->SetCaption(kCheckingCaption);
    if (!FEpportalReact->BaseInfoPerfection(company)) {
      TakeError(FEpportalReact->FErrorInfo.get());
      return kResultFail;
    }

    ComPtr<IKjywrInfo> copy = CopyOf(company);
    int r = kResultFail;
    if (SameDay(company->GetHDXXTime(), Now())) {
      r = kResultOk;
      LogMsg(Format("TDKDJCompanyManager.DoUpdateCompanyInfo 登记序号【%s】，税号【%s】，名称【%s】当日已更新过核定信息，"
                    "本次不再更新。",
                    {company->GetDJXH(), company->GetKJYWRBM(), company->GetKJYWRMC()}));
    } else {
      const std::string mediaFile = RequireBaseFuncs()->GetParam(params, kMediaFileKey);
      view->SetPosition(RandomBelow(40));
      view->SetCaption(kDownloadingCaption);
      if (!mediaFile.empty()) {
        r = FHDXXDownloader->DoImportMedia(copy.get(), mediaFile, nullptr);
      } else if (!copy->GetDJXH().empty()) {
        r = FHDXXDownloader->DoDownLoad(copy.get(), nullptr);
      } else if (IntPropOf(copy.get(), "SBMS") == 0) {
        std::string dataDir = RequireSubAppInfo()->GetDataDir();
        if (!dataDir.empty() && dataDir.back() != '/') dataDir += '/';
        r = FHDXXDownloader->DoImportMedia(copy.get(), dataDir + kRevenueMediaFile, nullptr);
      } else {
        FErrorInfo->SetError(kErrBusiness, kUpdateNoDJXHMsg);
        LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 网络申报模式更新企业信息时登记序号为空。");
        return kResultFail;
      }
    }
    const int position = view->GetPosition();
    view->SetPosition(position + RandomBelow(100 - position));
    view->SetCaption(kProcessingCaption);

    if (r == kResultOk) {
      copy->SetHDXXTime(Now());
    } else {
      TakeError(FHDXXDownloader->GetErrorInfo().get());
      LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 更新核定信息失败，提示：" + FErrorInfo->GetErrorMsg());
      // Approved information stored earlier lets the company go on with it; a
      // media file asked for explicitly must have been read.
      if (!IsCompanyHasHDXX(company) || params.find(kMediaFileKey) != std::string::npos) return kResultFail;
      // The company goes on with its local data: nothing of a failed answer is kept.
      copy->AssignProps(company);
    }
    return SaveUpdatedCompany(company, copy.get(), r);
  });
}

int TDKDJCompanyManager::SaveUpdatedCompany(IKjywrInfo* company, IKjywrInfo* copy, int downloaded) {
  const std::string stored = company->GetKJYWRBM();
  const std::string delivered = copy->GetKJYWRBM();
  const bool taxNoChanged = !SameText(delivered, stored);
  ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
  const bool isCurrent = current && current.get() == company;
  if (isCurrent && !FLoginKjywr) throw Exception(kUpdateNoLoginCompanyMsg);

  // The saved rows and the objects in memory change together or not at all: the
  // portal's refusal below undoes the save.
  TransactionScope transaction(RequireDBMechanism(), TransactionMode::kOwn);
  // A new taxpayer number waits for the portal's change tool: the rows keep the
  // stored code meanwhile. A spelling that differs only in letter case is the
  // bureau's own: the rows take it now, so that the code in memory still names them.
  if (taxNoChanged) copy->SetKJYWRBM(stored);
  copy->SetSWDJZH(copy->GetKJYWRBM());
  const bool saved = FManagHelper->SaveCompany(copy);
  if (taxNoChanged) copy->SetKJYWRBM(delivered);
  copy->SetSWDJZH(delivered);
  if (!saved) {
    TakeError(FManagHelper->GetErrorInfo().get());
    return kResultFail;
  }

  if (taxNoChanged) {
    transaction.Commit();
    if (isCurrent) {
      LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 根据全局的KjywrInfo更新企业信息");
      // The login's object keeps naming the stored rows until the change is made.
      FLoginKjywr->AssignProps(copy);
      FLoginKjywr->SetKJYWRBM(stored);
    }
    FErrorInfo->SetErrorFmt(kErrBusiness, kUpdateTaxNoChangedFmt, {stored, delivered});
    LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo " + FErrorInfo->GetErrorMsg());
    FEpportalReact->ChangeKJYWRBM(company, copy);
    Sleep(10);
    return kUpdateTaxNoChanged;
  }
  // The portal keeps a company under one spelling: it follows the bureau's too.
  const bool respelled = delivered != stored;
  if ((respelled && !FEpportalReact->BaseInfoPerfection(copy)) || !FEpportalReact->UpdateCompanyInfo(copy)) {
    TakeError(FEpportalReact->FErrorInfo.get());
    return kResultFail;
  }
  transaction.Commit();
  if (isCurrent) {
    LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 根据全局的KjywrInfo更新企业信息");
    FLoginKjywr->AssignProps(copy);
  }
  // The other registrations of the company share its main row, and so its code.
  if (respelled) RenameRegistrations(stored, delivered);
  company->AssignProps(copy);
  FEpportalReact->RefreshFrameCompanyInfo(copy);
  // A tolerated download failure leaves the update failed, its reason kept.
  return downloaded == kResultOk ? kUpdateDone : kResultFail;
}

void TDKDJCompanyManager::RenameRegistrations(const std::string& from, const std::string& to) {
  for (int i = 0; FCompanyList && i < FCompanyList->GetCount(); ++i) {
    ComPtr<IKjywrInfo> c = FCompanyList->Get(i);
    if (!c || c->GetKJYWRBM() != from) continue;
    c->SetKJYWRBM(to);
    if (c->GetSWDJZH() == from) c->SetSWDJZH(to);
  }
}

bool TDKDJCompanyManager::IsCompanyHasHDXX(IKjywrInfo* company) {
  return RunGuarded("TDKDJCompanyManager.IsCompanyHasHDXX", FErrorInfo, false, [&] {
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBQuery> query = db->NewQuery(nullptr);
    if (!query) {
      Fail("TDKDJCompanyManager.IsCompanyHasHDXX 创建数据库查询接口失败，提示：", kHDXXQueryFailedMsg);
      return false;
    }
    if (!db->TableExists("PZB_NEW")) {
      Fail("TDKDJCompanyManager.IsCompanyHasHDXX 核定信息配置表不存在，提示：", kHDXXNoTableMsg);
      return false;
    }
    const int id = company ? company->GetKJYWRID() : -1;
    const std::string sql = Format(kHDXXCountSQL, {id, id});
    if (!query->OpenSQL(sql)) {
      FErrorInfo->SetError(kErrBusiness, kHDXXQueryFailedMsg);
      LogMsg(Format("TDKDJCompanyManager.IsCompanyHasHDXX 执行SQL【%s】失败，提示：%s。", {sql, kHDXXQueryFailedMsg}));
      return false;
    }
    if (query->RecordCount() != 1 || query->Eof()) return false;
    ComPtr<IDBValue> count = query->GetFields()->Get(0);
    return !count->IsNull() && count->AsInteger() > 0;
  });
}

// --- saving and unregistration -------------------------------------------------------------------

int TDKDJCompanyManager::SaveCompany(IKjywrInfo* company, const std::string& changes) {
  return RunGuarded("TDKDJCompanyManager.SaveCompany", FErrorInfo, kResultFail, [&] {
    if (!FManagHelper) {
      Fail("TDKDJCompanyManager.SaveCompany FManagHelper = nil，提示：", kSaveNoStoreMsg);
      return kResultFail;
    }
    if (!IsKnownCompany(company)) {
      Fail("TDKDJCompanyManager.SaveCompany AKJYWR 在缓存的内存中不存在，提示：", kSaveUnknownCompanyMsg);
      return kResultFail;
    }
    ComPtr<IKjywrInfo> copy = CopyOf(company);
    for (const CompanyChange& change : ParseCompanyChanges(changes)) {
      const int index = copy->IndexOfProp(change.name);
      if (index >= 0) copy->SetPropText(index, change.value);
    }
    if (const std::string refused = RefusedChange(company, copy.get()); !refused.empty()) {
      FErrorInfo->SetError(kErrBusiness, refused);
      LogMsg("TDKDJCompanyManager.SaveCompany 修改内容无效，提示：" + refused);
      return kResultFail;
    }
    if (!FManagHelper->SaveCompany(copy.get())) {
      TakeError(FManagHelper->GetErrorInfo().get());
      return kResultFail;
    }
    if (ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo(); current && current.get() == company) {
      if (!FLoginKjywr) throw Exception(kSaveNoLoginCompanyMsg);
      FLoginKjywr->AssignProps(copy.get());
    }
    // A new code moved the company's other registrations with its main row.
    if (copy->GetKJYWRBM() != company->GetKJYWRBM()) RenameRegistrations(company->GetKJYWRBM(), copy->GetKJYWRBM());
    company->AssignProps(copy.get());
    return kResultOk;
  });
}

std::string TDKDJCompanyManager::RefusedChange(IKjywrInfo* company, IKjywrInfo* copy) {
  // The store finds a company's rows by id, then code, then DJXH: a new id would
  // make a second registration, another company's code or DJXH its rows.
  if (copy->GetKJYWRID() != company->GetKJYWRID()) return kSaveIdChangedMsg;
  const std::string code = copy->GetKJYWRBM(), djxh = copy->GetDJXH();
  const bool codeChanged = code != company->GetKJYWRBM();
  const bool djxhChanged = djxh != company->GetDJXH();
  if (!codeChanged && !djxhChanged) return "";
  ComPtr<IKjywrInfos> all = GetAllCompanies();
  for (int i = 0; all && i < all->GetCount(); ++i) {
    ComPtr<IKjywrInfo> other = all->Get(i);
    // The company's own registrations share its code and its main row.
    if (!other || SameText(other->GetKJYWRBM(), company->GetKJYWRBM())) continue;
    if (codeChanged && SameText(other->GetKJYWRBM(), code)) return Format(kSaveCodeTakenFmt, {code});
    if (!djxh.empty() && SameText(other->GetDJXH(), djxh)) return Format(kSaveDJXHTakenFmt, {djxh});
  }
  return "";
}

bool TDKDJCompanyManager::UnRegisteCompany(IKjywrInfo* company) {
  return RunGuarded("TDKDJCompanyManager.UnRegisteCompany", FErrorInfo, false, [&] {
    if (!company) {
      Fail("TDKDJCompanyManager.UnRegisteCompany AKJYWR = nil，详情：", kUnRegisteFailedMsg);
      return false;
    }
    ComPtr<IKjywrInfos> valid = GetValidCompanies();
    if (!valid || valid->IndexOf(company) < 0) {
      FErrorInfo->SetError(kErrBusiness, kUnRegisteInvalidMsg);
      return false;
    }
    bool result = false;
    // A save that fails or raises leaves the company valid in memory.
    ScopeExit restore("TDKDJCompanyManager.UnRegisteCompany", [&] {
      if (!result) company->SetValid(true);
    });
    company->SetValid(false);
    result = FManagHelper->SaveCompany(company);
    if (!result) {
      TakeError(FManagHelper->GetErrorInfo().get());
      return false;
    }
    FEpportalReact->DeleteEpportalCompany(company);
    GlobalAccess()->WriteOperLog(Format(kUnRegisteOperLog, {company->GetKJYWRID(), company->GetKJYWRBM(),
                                                            IntPropOf(company, "SBMS"), company->GetDJXH()}));
    return true;
  });
}

void TDKDJCompanyManager::RefreshCustomedFrameInfo(IKjywrInfo* company) {
  RunGuarded("TDKDJCompanyManager.RefreshCustomedFrameInfo", FErrorInfo, [&] {
    if (!FEpportalReact) {
      RequireUIManager()->ShowMessage(kRefreshFrameFailedMsg, 0);
      LogMsg("TDKDJCompanyManager.RefreshCustomedFrameInfo FEpportalReact = nil，刷新企业信息失败。");
      return;
    }
    FEpportalReact->RefreshFrameCompanyInfo(company);
  });
}

// --- small helpers ----------------------------------------------------------------------------------

int TDKDJCompanyManager::RandomBelow(int bound) {
  if (bound <= 0) return 0;
  return std::uniform_int_distribution<int>(0, bound - 1)(FRandom);
}

void TDKDJCompanyManager::TakeError(IErrorInfo* source) {
  if (source && FErrorInfo) FErrorInfo->Assign(source);
}

void TDKDJCompanyManager::Fail(const std::string& logPrefix, const char* msg) {
  if (FErrorInfo) FErrorInfo->SetError(kErrBusiness, msg);
  LogMsg(logPrefix + msg);
}

}  // namespace vv
