// The company manager's saving and unregistration: a change text applied to a
// copy of a known company and saved (never moving it onto another company's
// rows), a valid company unregistered with its portal entry, and the frame's
// caption refreshed.
#include "company/dkdj_company_mgr_impl.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/scope.h"
#include "frame/text/change_text.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kUnRegisteOperLog = "注销企业：ID【%d】，税号【%s】，申报方式【%d】，登记序号【%s】";

}  // namespace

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

}  // namespace vv
