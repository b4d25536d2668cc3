// The company manager's login road: the system login (the pre-login strategy of
// the way the client was started, the operator collected), the login of a valid
// company (the certificate check, the update, the business information of the
// income month, the portal's current company, the shared company file) and the
// count of sub-applications that decides the portal switch.
#include <algorithm>
#include <cstdint>

#include "company/company_ini.h"
#include "company/dkdj_company_mgr_impl.h"
#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/company_summary.h"
#include "frame/error_codes.h"
#include "frame/host/ca_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/rdcj_intf.h"
#include "frame/host/required_services.h"
#include "frame/process.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "frame/usage_stats.h"

namespace vv {

namespace {

// Removes the mark of a registration just now, when there is one, logging
// logText and the code it named. True when there was one.
bool RemoveLoginedMark(const char* logText) {
  ComPtr<INamedValueList> shared = RequireSharedValues();
  const int index = shared->IndexOf(kSystemLoginedName);
  // No mark is an ordinary case and is not logged. A mark answers true once: after the deletion
  // below, the next caller gets false.
  if (index < 0) return false;
  // Read before the deletion, because the log line still needs the code.
  const std::string code = shared->GetValue(kSystemLoginedName, 0);
  shared->Delete(index);
  LogMsg(logText + code);
  return true;
}

}  // namespace

bool TDKDJCompanyManager::SystemLogin(IProgressView* progress) {
  return RunGuarded("TDKDJCompanyManager.SystemLogin", FErrorInfo, false, [&] {
    // Each login answers for itself: a reason of an earlier call is never shown.
    FErrorInfo->Clear();
    // The mark of a registration just now serves this login only: whatever way
    // this call ends, none is left for a later one.
    ScopeExit dropMark("TDKDJCompanyManager.SystemLogin",
                       [] { RemoveLoginedMark("TDKDJCompanyManager.SystemLogin 本次登录未使用，移除System_Logined："); });
    // Callers may pass no display. The local pointer holds the one in use for the whole call,
    // while the steps below receive it as a plain pointer.
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    // InitPreLoginInfo has its own guard and returns nothing, so an empty FPreLogin is the only
    // sign that no strategy could be made.
    InitPreLoginInfo();
    if (!FPreLogin) {
      FErrorInfo->SetError(kErrBusiness, kNoPreLoginMsg);
      LogMsg(std::string("TDKDJCompanyManager.SystemLogin FPreLogin = nil，详情：") + kNoPreLoginMsg);
      return false;
    }
    ComPtr<IKjywrInfo> company;
    FPreLogin->PreLoginProcess(view.get(), company);
    if (!company) {
      // The strategy keeps its reason in a record of its own, while callers read the manager's
      // GetErrorInfo, so the reason has to be copied over.
      TakeError(FPreLogin->GetErrorInfo().get());
      return false;
    }
    // Placed before the test of the mark, so the operator is also collected when the registration
    // has already logged the company in.
    if (FPreLogin->GetPreLoginType() == ptThird) OperatorCollect();
    // The registration view registered and logged in the company just now.
    if (RemoveLoginedMark("TDKDJCompanyManager.SystemLogin 注册向导已登录企业，使用并移除System_Logined："))
      return true;
    // No mark is left at this point, so DoLogin, reached through Login, goes through
    // SecurityCheck.
    return Login(company.get(), view.get());
  });
}

void TDKDJCompanyManager::InitPreLoginInfo() {
  RunGuarded("TDKDJCompanyManager.InitPreLoginInfo", FErrorInfo, [&] {
    // Emptied first, so that a failure below cannot leave the strategy of an earlier login in
    // place.
    FPreLogin = nullptr;
    // The order decides: in the portal environment the portal strategy is taken even when the
    // login kind is "1".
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
  // A missing collector is only logged and sets no error, since the login does not depend on it.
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
    // The code is required as well as the object, because DoLogin uses it to name the company to
    // the platform.
    if (!company || company->GetKJYWRBM().empty()) {
      FErrorInfo->SetError(kErrBusiness, kLoginNoCompanyMsg);
      LogMsg(std::string("TDKDJCompanyManager.Login AKJYWR is empty，提示：") + kLoginNoCompanyMsg);
      return false;
    }
    LogMsg(Format("**********企业ID【%d】名称【%s】税号【%s】登记序号【%s】申报模式【%d】准备登录系统。**********",
                  {company->GetKJYWRID(), company->GetKJYWRMC(), company->GetKJYWRBM(), company->GetDJXH(),
                   IntPropOf(company, "SBMS")}));
    ComPtr<IKjywrInfos> valid = GetValidCompanies();
    // The company must be found in the manager's own valid list. That list shares its objects with
    // the cache, so the object logged in is one the manager knows.
    if (!valid || valid->IndexOf(company) < 0) {
      FErrorInfo->SetError(kErrBusiness, kUnknownCompanyMsg);
      LogMsg("TDKDJCompanyManager.Login 登录时传入的扣缴义务人实例在内存中不存在。");
      return false;
    }
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    if (!DoLogin(company, view.get())) return false;
    // Set only after success: a failed login leaves the company of the previous one here, and the
    // update and the save go on keeping that object in step.
    FLoginKjywr = company;
    return true;
  });
}

bool TDKDJCompanyManager::DoLogin(IKjywrInfo* company, IProgressView* progress) {
  // Kept outside the guarded steps so that it survives a failure among them. It turns true once
  // the business information is loaded, and what follows cannot take the login back.
  bool result = false;
  RunGuarded("TDKDJCompanyManager.DoLogin", FErrorInfo, [&] {
    // A registration just now stands in for the certificate check.
    if (!RemoveLoginedMark("TDKDJCompanyManager.DoLogin 跳过证书校验，使用并移除System_Logined：")) {
      // Only kResultFail ends the login here, with result still false. Any other value but
      // kResultOk is logged and the login continues.
      const int check = SecurityCheck(company, progress);
      if (check == kResultFail) return;
      if (check != kResultOk) LogMsg(Format("TDKDJCompanyManager.DoLogin 证书校验结果：%d，继续登录。", {check}));
    }
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    if (!platform->IsMultiCompany()) platform->SwitchCompanyContext(company->GetKJYWRBM());
    // Only a changed taxpayer number stops the login. After a failed update (-1) it goes on with
    // the data the company already has.
    if (UpdateCompanyInfo(company, "", progress) == kUpdateTaxNoChanged) return;
    // Comes after the update, so that the current company receives the updated values, and before
    // InitDKDJBusinessInfo, which works on the current company. The process-wide object is filled,
    // not replaced, so references to it stay valid.
    RequireCurrentKjywrInfo()->AssignProps(company);

    std::string params;
    if (!InitDKDJBusinessInfo(params, progress)) {
      RequireUIManager()->ShowMessage(kBusinessInfoFailedMsg, 0);
      // The client does not run on without its business information. Should the process still be
      // alive after the pause, the return keeps the remaining steps from running and the login
      // answers false.
      EndOwnProcess(-1);
      Sleep(50);
      return;
    }
    result = true;

    // Recording is optional: without this service the login simply goes on. It must precede the
    // clearing of FIsFirstLogin below, or the first login would be recorded as a later one.
    if (ComPtr<IRDCJManager> rdcj = RDCJManager()) {
      rdcj->Record("isFirstLogin", FIsFirstLogin ? "True" : "False");
      // FPreLogin is empty when Login was called without a SystemLogin before it.
      if (FPreLogin) rdcj->Record("loginType", PreLoginTypeName(FPreLogin->GetPreLoginType()));
    }
    bool runAfterLogin = true;
    // The flag falls only here, so attempts that failed earlier do not count as the first login.
    // For product 93 the first login skips the after-login procedure; later ones run it. The
    // portal switch in the other branch is reached from the second login on.
    if (FIsFirstLogin) {
      FIsFirstLogin = false;
      if (platform->GetProductCode() == "93") runAfterLogin = false;
    } else if (IsMutilSubAppExist() && platform->GetProductCode() != "13" && !RequireSysConfig()->IsEpportalEnv()) {
      const std::string companyId = platform->GetCompanyId(company->GetKJYWRBM());
      // A text of digits such as "205" becomes 205; an empty text or one with other characters
      // becomes -1, which is still passed to SetCurrentCompany.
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
    // Tested first, so that other regions never need the certificate interface.
    if (!IsShanghaiRegion(RequirePlatformManager()->GetCurrentXZQHDM())) return kResultOk;
    if (RequireCZYManager()->GetSFQY() || IntPropOf(company, "SBMS") == 0) return kResultOk;
    ComPtr<ISHCAManager> ca = Required(SHCAManager(), "证书安全接口");
    const int result = ca->SecurityCheck(company, progress);
    // The reason is copied for every result but kResultOk, including those with which DoLogin
    // carries on.
    if (result != kResultOk) TakeError(ca->GetErrorInfo().get());
    return result;
  });
}

bool TDKDJCompanyManager::InitDKDJBusinessInfo(std::string& params, IProgressView* progress) {
  // Taken outside the guard, so that the elapsed time is also recorded for a run that failed.
  const uint32_t start = GetTickCount();
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  const bool result = RunGuarded("TDKDJCompanyManager.InitDKDJBusinessInfo", FErrorInfo, false, [&] {
    view->SetPosition(0);
    view->Start("正在初始化申报信息，请稍候...", 100, kProgressCaption);
    ProgressGuard finish(view);
    ComPtr<ISBInfo> sb = RequireSBInfo();
    sb->Init();
    // The positions are random steps and measure no work. The first is 0 to 29 and the next adds 0
    // to 39, so the sum is at most 68 and stays below the total of 100.
    view->SetPosition(RandomBelow(30));
    if (GlobalAccess()->GetRunFlag() == "0") {
      TraceCurrentCompanySummary();
      // The loader gets the manager's record for its reason. A false from here makes DoLogin end
      // the process. With any other run flag the taxpayers are not loaded and the remaining steps
      // still run.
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
  RecordElapsed("TDKDJCompanyManager.InitDKDJBusinessInfo", "initBusinessConsume", start);
  return result;
}

bool TDKDJCompanyManager::IsMutilSubAppExist() {
  return RunGuarded("TDKDJCompanyManager.IsMutilSubAppExist", FErrorInfo, false, [&] {
    std::vector<std::string> codes;
    RequirePlatformManager()->GetSubAppCodes(codes);
    auto has = [&](const char* code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    // The installed sub-applications less those that do not count.
    int counted = static_cast<int>(codes.size());
    // Each listed code lowers the count by at most one. With three codes installed, two of them
    // listed here, counted ends at 1 and the answer is false.
    for (const char* code : {"07400100010000", "03350100030000", "01015800010000", "07620100010000", "22190100010000"})
      if (has(code)) --counted;
    // This sub-application counts only if some valid company's JJLX is found among the counted
    // types. With three codes, this one, a listed one and another, the count is 2 and the answer
    // true when a type is found, else 1 and false.
    if (has("01015300010000")) {
      static const std::string kCountedTypes = "421、422、423、522、172, 412、410、411、413, 171、523";
      bool typeCounted = false;
      ComPtr<IKjywrInfos> valid = GetValidCompanies();
      // Stops at the first match. Without a list, or with an empty one, no type is found and the
      // sub-application is not counted.
      for (int i = 0; valid && !typeCounted && i < valid->GetCount(); ++i) {
        const std::string jjlx = valid->Get(i)->GetPropTextByName("JJLX");
        typeCounted = !jjlx.empty() && kCountedTypes.find(jjlx) != std::string::npos;
      }
      if (!typeCounted) --counted;
    }
    return counted > 1;
  });
}

}  // namespace vv
