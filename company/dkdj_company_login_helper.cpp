#include "company/dkdj_company_login_helper.h"

#include <string>

#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/host/required_services.h"
#include "frame/process.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kNoRegInfoLog = "TDKDJSystemLoginHelperBase.Process ARegInfo = nil，提示：";
constexpr const char* kNoRegisteViewLog =
    "TDKDJSystemLoginHelperCommon.DoProcess FOwner.RegisteView = nil，外部提示：";
constexpr const char* kNoLoginViewLog = "TDKDJSystemLoginHelperCommon.DoProcess FOwner.DKDJLoginView = nil，外部提示：";
constexpr const char* kNoSelectorLog = "TDKDJSystemLoginHelperCommon.DoProcess FOwner.MutilSelector = nil，外部提示：";
// Nothing stops the login for want of a greeting: the chosen company stands.
constexpr const char* kNoWelcomeViewLog = "TDKDJSystemLoginHelperCommon.DoProcess FOwner.WelcomeView = nil，不显示欢迎界面。";
constexpr const char* kLoginedMarkLog = "TDKDJSystemLoginHelperCommon.DoProcess 注册完成，设置System_Logined：";
constexpr const char* kNotRegisteredLog = "TDKDJSystemLoginHelperCommon.DoProcess 注册向导未注册企业，提示：";
constexpr const char* kNotLoggedInLog = "TDKDJSystemLoginHelperCommon.DoProcess 登录界面未通过，提示：";
constexpr const char* kNoneChosenLog = "TDKDJSystemLoginHelperCommon.DoProcess 多企业管理界面未选择企业，提示：";
constexpr const char* kSeveralCompaniesLog = "TDKDJSystemLoginHelperNSRSBH.DoProcess 税号【%s】存在多个有效企业。";
constexpr const char* kUpgradeFailedLog = " 升级失败：";

}  // namespace

TDKDJSystemLoginHelperBase::TDKDJSystemLoginHelperBase() : FErrorInfo(NewErrorInfo()) {}

// The answer is emptied before anything can fail, and the DoProcess versions assign it last or
// leave it alone, so a caller can take a record in company as success and none as failure.
void TDKDJSystemLoginHelperBase::Process(IDKDJRegisteInfo* info, IProgressView* progress,
                                         ComPtr<IKjywrInfo>& company) {
  RunGuarded("TDKDJSystemLoginHelperBase.Process", FErrorInfo, [&] {
    company = nullptr;
    // Each call answers for itself: a reason of an earlier call is never shown.
    FErrorInfo->Clear();
    // Stored before the test for none, so that the information of an earlier call is not left
    // behind for a later step to read.
    FRegInfo = info;
    // Leaves before the password clean-up is set up, because that clean-up calls into info.
    if (!info) return Fail(kNoRegInfoLog, kHelperNoRegInfoMsg);
    // The password served the registration of this call only.
    ScopeExit dropPassword("TDKDJSystemLoginHelperBase.Process", [info] { info->SetPassword(""); });
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    DoProcess(view.get(), company);
  });
}

// No list and an empty list mean different things to the taxpayer-number start: no list stops it,
// an empty one makes it register. The result is therefore assigned at the end, and an exception
// halfway leaves none, not a partial list.
void TDKDJSystemLoginHelperBase::FilterByKJYWRBM(IKjywrInfos* list, const std::string& code,
                                                 ComPtr<IKjywrInfos>& result) {
  RunGuarded("TDKDJSystemLoginHelperBase.FilterByKJYWRBM", FErrorInfo, [&] {
    result = nullptr;
    if (!list) return;
    ComPtr<IKjywrInfos> matches = RequireKjywrInfoManager()->NewKjywrInfos();
    for (int i = 0; i < list->GetCount(); ++i)
      if (ComPtr<IKjywrInfo> info = list->Get(i); info && info->GetKJYWRBM() == code) matches->Add(info.get());
    result = matches;
  });
}

// One pass that keeps the best record so far. With ids 7, 3, 3 the second record replaces the
// first and the third changes nothing, so the second is the answer.
void TDKDJSystemLoginHelperBase::SelectMinKJYWR(IKjywrInfos* list, ComPtr<IKjywrInfo>& company) {
  RunGuarded("TDKDJSystemLoginHelperBase.SelectMinKJYWR", FErrorInfo, [&] {
    company = nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i) {
      ComPtr<IKjywrInfo> info = list->Get(i);
      // Strictly smaller: among equal ids the first in list order stays.
      if (info && (!company || info->GetKJYWRID() < company->GetKJYWRID())) company = info;
    }
  });
}

// The text is searched for inside the parameter, so it may stand among other text there.
bool TDKDJSystemLoginHelperBase::IsRevenueSkin() {
  return CommandLineParam(1).find(kRevenueSkinParam) != std::string::npos;
}

ComPtr<IKjywrInfos> TDKDJSystemLoginHelperBase::ValidCompanies(IDKDJCompanyManager* manager) {
  ComPtr<IKjywrInfos> valid = manager->GetValidCompanies();
  // The caller of a helper reads the helper's own record, not the manager's, so the reason has to
  // be copied across.
  if (!valid) FErrorInfo->Assign(manager->GetErrorInfo().get());
  return valid;
}

// A non-zero answer of GetUpgradeError puts the platform's text in place of the manager's reason,
// which is then not copied at all.
void TDKDJSystemLoginHelperBase::ApplyUpgradeRule(const char* name, IDKDJCompanyManager* manager) {
  std::string text;
  if (RequirePlatformManager()->GetUpgradeError(text) != 0) {
    FErrorInfo->SetError(kErrBusiness, text);
    LogMsg(name + std::string(kUpgradeFailedLog) + text);
    return;
  }
  FErrorInfo->Assign(manager->GetErrorInfo().get());
}

// Returns nothing, so that the steps can write "return Fail(...)" and leave with the reason set in
// one statement.
void TDKDJSystemLoginHelperBase::Fail(const std::string& logPrefix, const char* msg) {
  FErrorInfo->SetError(kErrBusiness, msg);
  LogMsg(logPrefix + msg);
}

// --- a plain start ----------------------------------------------------------------

void TDKDJSystemLoginHelperCommon::DoProcess(IProgressView*, ComPtr<IKjywrInfo>& company) {
  RunGuarded("TDKDJSystemLoginHelperCommon.DoProcess", FErrorInfo, [&] {
    ComPtr<IDKDJCompanyManager> manager = RequireDKDJCompanyManager();
    ComPtr<IKjywrInfos> valid = ValidCompanies(manager.get());
    if (!valid) return;
    // Registered now, or chosen among the registered ones.
    ComPtr<IKjywrInfo> chosen;
    const bool registering = valid->GetCount() == 0;
    if (registering)
      RegisterFirst(manager.get(), chosen);
    else
      ChooseAmong(manager.get(), valid.get(), chosen);
    if (!chosen) return;
    // The greeting, once.
    if (ComPtr<IDKDJWelcomeView> welcome = manager->GetWelcomeView())
      welcome->Execute();
    else
      LogMsg(kNoWelcomeViewLog);
    // The mark goes with the company it names: set only as the company is handed
    // over, so that no way out before it (a greeting that raises) leaves one behind.
    if (registering) MarkLogined(chosen.get());
    company = chosen;
  });
}

void TDKDJSystemLoginHelperCommon::RegisterFirst(IDKDJCompanyManager* manager, ComPtr<IKjywrInfo>& company) {
  ComPtr<IDKDJRegisteView> view = manager->GetRegisteView();
  if (!view) return Fail(kNoRegisteViewLog, kHelperNoViewMsg);
  ComPtr<IKjywrInfo> registered;
  if (view->Execute(FRegInfo.get(), registered) != 0 || !registered)
    return Fail(kNotRegisteredLog, kHelperNotRegisteredMsg);
  company = registered;
}

void TDKDJSystemLoginHelperCommon::MarkLogined(IKjywrInfo* company) {
  // Written afresh at every registration: a mark left by an earlier login never
  // names another company.
  ComPtr<INamedValueList> shared = RequireSharedValues();
  const std::string code = company->GetKJYWRBM();
  shared->Remove(kSystemLoginedName);
  shared->SetValues(kSystemLoginedName, {code});
  LogMsg(kLoginedMarkLog + code);
}

void TDKDJSystemLoginHelperCommon::ChooseAmong(IDKDJCompanyManager* manager, IKjywrInfos* valid,
                                               ComPtr<IKjywrInfo>& company) {
  // The operator's login, unless the revenue skin does without it.
  if (RequireCZYManager()->GetSFQY() && !IsRevenueSkin()) {
    // This comes before the shortcut for a single company, so one registered company does not
    // spare the operator the login.
    ComPtr<IDKDJLoginView> login = manager->GetLoginView();
    if (!login) return Fail(kNoLoginViewLog, kHelperNoViewMsg);
    if (!login->Execute()) return Fail(kNotLoggedInLog, kHelperNotLoggedInMsg);
  }
  // The only company.
  if (valid->GetCount() == 1) {
    company = valid->Get(0);
    return;
  }
  // The user's choice where the platform allows one, else the smallest id.
  if (RequirePlatformManager()->IsMultiCompany() && RequireSysConfig()->CanSelectCompany()) {
    ComPtr<IDKDJMutilSelector> selector = manager->GetMutilSelector();
    if (!selector) return Fail(kNoSelectorLog, kHelperNoViewMsg);
    // The selector writes straight into the answer; a user who chooses nothing leaves it none,
    // which is reported as a reason of its own.
    selector->Execute(valid, company);
    if (!company) Fail(kNoneChosenLog, kHelperNoneChosenMsg);
    return;
  }
  SelectMinKJYWR(valid, company);
}

// --- a start naming a taxpayer number ---------------------------------------------

void TDKDJSystemLoginHelperNSRSBH::DoProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) {
  RunGuarded("TDKDJSystemLoginHelperNSRSBH.DoProcess", FErrorInfo, [&] {
    ComPtr<IDKDJCompanyManager> manager = RequireDKDJCompanyManager();
    ComPtr<IKjywrInfos> valid = ValidCompanies(manager.get());
    if (!valid) return;
    const std::string code = FRegInfo->GetKJYWRBM();
    ComPtr<IKjywrInfos> matches;
    FilterByKJYWRBM(valid.get(), code, matches);
    if (!matches) return;  // the filter's reason stands
    switch (matches->GetCount()) {
      case 0: {
        ComPtr<IKjywrInfo> registered;
        manager->RegisteCompany(FRegInfo.get(), progress, registered);
        // RegisteCompany returns nothing, so the missing record is the sign of failure.
        if (!registered) return ApplyUpgradeRule("TDKDJSystemLoginHelperNSRSBH.DoProcess", manager.get());
        company = registered;
        return;
      }
      case 1:
        company = matches->Get(0);
        return;
      // Two or more valid companies under one number are not resolved by the smallest id as in a
      // plain start: the answer stays none and the error record says why.
      default:
        FErrorInfo->SetError(kErrBusiness, kHelperSeveralCompaniesMsg);
        LogFmt(kSeveralCompaniesLog, {code});
    }
  });
}

// --- a start with a ticket --------------------------------------------------------

void TDKDJSystemLoginHelperTicket::DoProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) {
  RunGuarded("TDKDJSystemLoginHelperTicket.DoProcess", FErrorInfo, [&] {
    ComPtr<IDKDJCompanyManager> manager = RequireDKDJCompanyManager();
    // The registration decides about a company registered already.
    ComPtr<IKjywrInfo> registered;
    // No look at the valid companies comes first. For registration modes 1 and 2 RegisteCompany
    // skips its own early duplicate test, and for an external login DoRegisteCompany hands back a
    // valid company that is stored already.
    manager->RegisteCompany(FRegInfo.get(), progress, registered);
    if (!registered) return ApplyUpgradeRule("TDKDJSystemLoginHelperTicket.DoProcess", manager.get());
    company = registered;
  });
}

}  // namespace vv
