#include "company/dkdj_pre_login.h"

#include <string>

#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/host/required_services.h"
#include "frame/progress_view.h"
#include "frame/trace.h"

namespace vv {

namespace {

// What each registration mode needs, in the order it is tested; only the first
// missing item is reported.
struct Requirement {
  uint8_t mode;
  std::string TDKDJRegisteInfo::*field;
  const char* message;
};

}  // namespace

void TDKDJRegisteInfo::Clear() {
  FKJYWRBM.clear();
  FKJYWRMC.clear();
  FPassword.clear();
  FParam.clear();
  FOnlineRegiste = true;
  FRegisteMode = kRegisteByNsrsbh;
}

bool TDKDJRegisteInfo::Verify(std::string& message) {
  static constexpr Requirement kRequirements[] = {
      {kRegisteByNsrsbh, &TDKDJRegisteInfo::FKJYWRBM, kVerifyNoKJYWRBMMsg},
      {kRegisteByTicket, &TDKDJRegisteInfo::FParam, kVerifyNoParamMsg},
      {kRegisteByUserAccount, &TDKDJRegisteInfo::FParam, kVerifyNoUserNameMsg},
      {kRegisteByUserAccount, &TDKDJRegisteInfo::FPassword, kVerifyNoUserPasswordMsg},
      {kRegisteBySBMM, &TDKDJRegisteInfo::FKJYWRBM, kVerifyNoKJYWRBMMsg},
      {kRegisteBySBMM, &TDKDJRegisteInfo::FPassword, kVerifyNoDeclarePasswordMsg},
  };
  message.clear();
  return RunGuarded("TDKDJRegisteInfo.Verify", nullptr, false, [&] {
    for (const Requirement& r : kRequirements)
      if (r.mode == FRegisteMode && (this->*r.field).empty()) {
        message = r.message;
        break;
      }
    return message.empty();
  });
}

// --- the strategies' base ---------------------------------------------------------

TDKDJPreLoginBase::TDKDJPreLoginBase(TPreLoginType type)
    : FErrorInfo(NewErrorInfo()),
      FPreLoginType(type),
      FRegInfo(Make<TDKDJRegisteInfo>()),
      FRegionCode(RequirePlatformManager()->GetCurrentXZQHDM()) {}

void TDKDJPreLoginBase::PreLoginProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) {
  RunGuarded("TDKDJPreLoginBase.PreLoginProcess", FErrorInfo, [&] {
    company = nullptr;
    // Each call answers for itself: a reason of an earlier call is never shown.
    FErrorInfo->Clear();
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    // Init comes first because it sets the mode and fields that CheckRegisteInfo tests. Nothing is
    // reported here, as the failing step has its own error handling.
    if (!Init() || !CheckRegisteInfo()) return;
    if (!FLoginHelper) throw Exception(kPreLoginNoHelperMsg);
    FLoginHelper->Process(FRegInfo.get(), view.get(), company);
    if (!company) FErrorInfo->Assign(FLoginHelper->GetErrorInfo().get());
  });
}

bool TDKDJPreLoginBase::Init() {
  return RunGuarded("TDKDJPreLoginBase.Init", FErrorInfo, false, [&] { return FInited; });
}

bool TDKDJPreLoginBase::CheckRegisteInfo() {
  std::string message;
  if (FRegInfo->Verify(message)) return true;
  FErrorInfo->SetError(kErrBusiness, message);
  return false;
}

template <class Prepare>
bool TDKDJPreLoginBase::InitOnce(const char* name, Prepare prepare) {
  return RunGuarded(name, FErrorInfo, false, [&] {
    // The base Init is named explicitly: it only answers FInited, while a virtual call would come
    // back to the child's Init and recurse without end.
    if (TDKDJPreLoginBase::Init()) return true;
    prepare();
    // Set last, so a prepare that throws leaves the strategy unprepared and the next
    // PreLoginProcess tries again.
    FInited = true;
    return true;
  });
}

// --- the three ways of starting ---------------------------------------------------

bool TDKDJPreLoginShortCut::Init() {
  return InitOnce("TDKDJPreLoginShortCut.Init", [&] {
    FRegInfo->Clear();
    FLoginHelper = Make<TDKDJSystemLoginHelperCommon>();
  });
}

// Init leaves mode 0 with an empty FKJYWRBM, which the base check would refuse before the helper
// could run.
bool TDKDJPreLoginShortCut::CheckRegisteInfo() { return true; }

bool TDKDJPreLoginEpportal::Init() {
  return InitOnce("TDKDJPreLoginEpportal.Init", [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    FRegInfo->Clear();
    FRegInfo->SetKJYWRBM(platform->GetCurrentNSRSBH());
    FRegInfo->SetKJYWRMC(platform->GetCurrentQYMC());
    FRegInfo->SetRegisteMode(kRegisteByNsrsbh);
    FLoginHelper = Make<TDKDJSystemLoginHelperNSRSBH>();
  });
}

bool TDKDJPreLoginThird::Init() {
  return InitOnce("TDKDJPreLoginThird.Init", [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string region = platform->GetCurrentXZQHDM();
    bool ticketRegion = false;
    for (const char* ticketArea : kTicketRegions) ticketRegion = ticketRegion || region == ticketArea;
    if (ticketRegion) {
      FRegInfo->SetParam(platform->GetStartParam(kTicketStartParam));
      FRegInfo->SetRegisteMode(kRegisteByTicket);
    } else {
      FRegInfo->SetKJYWRBM(platform->GetStartParam(kNsrsbhStartParam));
      FRegInfo->SetRegisteMode(kRegisteByNsrsbh);
    }
    if (FRegInfo->GetRegisteMode() == kRegisteByNsrsbh)
      FLoginHelper = Make<TDKDJSystemLoginHelperNSRSBH>();
    else
      FLoginHelper = Make<TDKDJSystemLoginHelperTicket>();
  });
}

}  // namespace vv
