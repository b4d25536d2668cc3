#include "withholding/epportal_reg.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame/accessors.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/platform_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/sub_app_intf.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/format.h"
#include "frame/text/params.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"
#include "support/md5.h"
#include "withholding/dkdj_mgr_impl.h"

namespace vv {

// --- the declaration-password check --------------------------------------------------

bool TDKDJManager::DoSBMMCheckWhileReg(IKjywrInfo* record, const std::string& password, IProgressView* progress) {
  static constexpr const char* kName = "TDKDJManager.DoSBMMCheckWhileReg";
  return RunGuarded(kName, FErrorInfo, false, [&] {
    if (!RequireSysConfig()->IsSBMMCheckOn()) return true;
    Required(ComPtr<IKjywrInfo>(record), "企业信息");
    ComPtr<IProgressView> view = ProgressOrDefault(progress);

    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    ComPtr<IKjywrInfo> saved = Required(GlobalAccess()->NewKjywrInfo(), "企业信息");
    saved->AssignProps(current.get());
    // From here on the previous company comes back whatever fails.
    ScopeExit restore(kName, [&] { current->AssignProps(saved.get()); });
    current->AssignProps(record);

    ComPtr<INetManager> net = RequireTaxNetManager();
    ComPtr<INetTransaction> transaction = Required(net->NewTransaction(kSBMMCheckTransaction), "税务交易");
    Required(transaction->GetHead(), "税务交易报文头")->SetPassword(Md5Hex(ToGbk(password).bytes));

    view->Start(kSBMMCheckCaption, kSBMMCheckSteps, kSBMMCheckTitle);
    ProgressGuard finish(view);
    const int answer = net->Execute(transaction.get());
    TraceFmt("6028: %d", {answer});
    if (std::find(std::begin(kSBMMCheckFailures), std::end(kSBMMCheckFailures), answer) ==
        std::end(kSBMMCheckFailures))
      return true;
    ComPtr<IErrorInfo> reason = net->GetLastError();
    FErrorInfo->SetError(kEpportalErrorCode, reason ? reason->GetErrorMsg() : std::string());
    return false;
  });
}

// --- the portal's companies ------------------------------------------------------------

bool TDKDJManager::IsExistCompanyInEpportal(IKjywrInfo* record, std::string& taxNo) {
  static constexpr const char* kName = "TDKDJManager.IsExistCompanyInEpportal";
  return RunGuarded(kName, FErrorInfo, false, [&] {
    Required(ComPtr<IKjywrInfo>(record), "企业信息");
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    std::vector<std::string> portalTaxNos;
    if (!ReadPortalTaxNos(*platform, portalTaxNos)) {
      FErrorInfo->SetError(kEpportalErrorCode, kNoPortalCompanyListMsg);
      return false;
    }

    // The portal's copy spelled in other letter case is removed so that the
    // caller registers the company again; the answer is then False. When the copy
    // cannot be reached for certain (the switch to it fails, or the portal names
    // no company key) nothing is deleted and the company counts as present: a
    // registration then would leave a second copy in another letter case.
    auto repairLetterCase = [&](const std::string& code, const std::string& portalTaxNo) {
      if (code == portalTaxNo) return true;
      const std::string old = platform->GetCurrentSWDJZH();
      ScopeExit back(kName, [&] {
        if (!old.empty()) platform->SwitchCompanyContext(old);
      });
      // Deleting after a failed switch would remove whichever company is current.
      if (platform->SwitchCompanyContext(portalTaxNo) != kResultOk) {
        LogFmt(kSwitchBeforeDeleteFailedLog, {portalTaxNo});
        return true;
      }
      const std::string companyKey = platform->GetCompanyKey();
      if (companyKey.empty()) {
        LogFmt(kNoPortalCompanyKeyLog, {portalTaxNo});
        return true;
      }
      std::string clerkId, clerkText1, clerkText2, clerkText3, params;
      platform->GetBsyUser(clerkId, clerkText1, clerkText2, clerkText3, params);
      platform->DeleteCompany(companyKey, "", clerkId, params);
      return false;
    };

    struct Pass {
      std::string code;
      bool skipEmpty;  // entries without a taxpayer number never match
    };
    const Pass passes[] = {{record->GetKJYWRBM(), false}, {record->GetPropTextByName("KJYWRBM_OLD"), true}};
    for (const Pass& pass : passes) {
      for (const std::string& portalTaxNo : portalTaxNos) {
        if ((pass.skipEmpty && portalTaxNo.empty()) || !SameText(pass.code, portalTaxNo)) continue;
        taxNo = pass.code;
        return repairLetterCase(pass.code, portalTaxNo);
      }
    }

    if (!RequireSubAppInfo()->IsNSGL()) return false;
    return PortalCurrentIsCompany(*platform, *record, kNoNSGLVOLog, taxNo);
  });
}

bool TDKDJManager::RegisteEpportalCompany(IKjywrInfo* record) {
  // No trace of its own: DoReisteEpportal traces.
  return RunUntraced("TDKDJManager.RegisteEpportalCompany", FErrorInfo, false, [&] {
    std::string companyId, clerkId;
    const std::string code = Required(ComPtr<IKjywrInfo>(record), "企业信息")->GetKJYWRBM();
    if (!DoReisteEpportal(companyId, clerkId, IntPropOf(record, "SBMS"), code)) return false;
    GlobalAccess()->WriteOperLog(Format(kPortalCompanyAddedFmt, {code, companyId}));
    return true;
  });
}

bool TDKDJManager::DoReisteEpportal(std::string& companyId, std::string& clerkId, int sbms,
                                    const std::string& taxNo) {
  static constexpr const char* kName = "TDKDJManager.DoReisteEpportal";
  return RunGuarded(kName, FErrorInfo, false, [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string area = platform->GetCurrentXZQHDM();
    if (area.empty()) {
      FErrorInfo->SetError(kEpportalErrorCode, kNoRegionCodeMsg);
      return false;
    }
    // It goes into the portal's "XZQHDM=" parameters.
    if (std::string refusal = ParamSeparatorRefusal("行政区划代码", area); !refusal.empty()) {
      FErrorInfo->SetError(kEpportalErrorCode, refusal);
      return false;
    }
    const std::string trimmed = Trim(taxNo);
    const std::string six = LastSixOf(trimmed);

    // The untrimmed number stands in the place of the company's name.
    auto addCompany = [&] {
      std::string params = kRegionParam + area;
      if (platform->AddCompany("", clerkId, trimmed, taxNo, six, companyId, params) == kResultOk) return true;
      FErrorInfo->SetError(kEpportalErrorCode, kAddCompanyFailedMsg);
      LogMsg(kAddCompanyFailedLog);
      return false;
    };

    // A single-company portal takes the company before its clerk, a
    // multi-company portal after it.
    if (!platform->IsMultiCompany() && !addCompany()) return false;

    std::string clerkText1, clerkText2, clerkText3, params;
    platform->GetBsyUser(clerkId, clerkText1, clerkText2, clerkText3, params);
    if (clerkId.empty()) {
      try {
        if (AddDefaultClerk(*platform, companyId, kBadClerkMobileLog, clerkId) != kResultOk) {
          FErrorInfo->SetError(kEpportalErrorCode, kAddClerkFailedMsg);
          LogMsg(kAddClerkFailedLog);
          return false;
        }
      } catch (const std::exception&) {
        LogMsg(kAddClerkExceptionLog);
      }
    }

    if (platform->IsMultiCompany() && !addCompany()) return false;

    if (sbms == 0) {
      params = kRegionParam + area;
      platform->RegisterDeclareAccount(companyId, trimmed, six, params, 0);
    }
    return true;
  });
}

}  // namespace vv
