// The system-login helpers: which local company the client logs into at start-up.
// A pre-login strategy makes one helper and hands it its registration information;
// the helper answers a company or none, with the reason in its error record.
//
//   TDKDJSystemLoginHelperCommon   a plain start: the user registers a company when
//                                  none is registered, else one is chosen
//   TDKDJSystemLoginHelperNSRSBH   a start naming a taxpayer number: its one valid
//                                  company, registered first when there is none
//   TDKDJSystemLoginHelperTicket   a start with a ticket of another program: always
//                                  registered
//
// The helpers reach the company manager only through IDKDJCompanyManager. Every
// operation is traced under its class-qualified name and never raises.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

// The shared value that tells the login road a company was registered just now
// (its one value: that company's KJYWRBM), so that the road does not log in twice.
inline constexpr const char* kSystemLoginedName = "System_Logined";
// The first command-line parameter that suppresses the operator login view.
inline constexpr const char* kRevenueSkinParam = "CustomSkin=Revenue";

// Error texts, each with code 1.
inline constexpr const char* kHelperNoRegInfoMsg = "参数传入异常。";
inline constexpr const char* kHelperNoViewMsg = "系统错误，请联系服务提供商。";
inline constexpr const char* kHelperSeveralCompaniesMsg = "扣缴义务人信息异常，请联系服务提供商。";
// The reasons of the roads that end without a company and without a failure of
// their own: the user did not register, did not log in, chose no company.
inline constexpr const char* kHelperNotRegisteredMsg = "未完成企业注册。";
inline constexpr const char* kHelperNotLoggedInMsg = "操作员未登录。";
inline constexpr const char* kHelperNoneChosenMsg = "未选择登录的企业。";

struct ISystemLoginHelper : IInterface {
  static constexpr Guid kIID = "{6402AA96-00F7-4A33-ABD1-95BE04D8E638}"_guid;
  using Parent = IInterface;

  // The reason of the last Process that answered no company.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // The company to log into, in company; none with the reason in the error record.
  // The password of info is cleared when the call ends.
  virtual void Process(IDKDJRegisteInfo* info, IProgressView* progress, ComPtr<IKjywrInfo>& company) = 0;
};

class TDKDJSystemLoginHelperBase : public Implements<RefCountedObject, ISystemLoginHelper> {
 public:
  // The error record from the host's NewErrorInfo; raises when the host has none.
  TDKDJSystemLoginHelperBase();

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  void Process(IDKDJRegisteInfo* info, IProgressView* progress, ComPtr<IKjywrInfo>& company) override;

  // A new list of the companies of list whose KJYWRBM equals code exactly, in list
  // order, in result; no list in result for no list.
  void FilterByKJYWRBM(IKjywrInfos* list, const std::string& code, ComPtr<IKjywrInfos>& result);
  // The company of list with the smallest KJYWRID, the first of equal ones; none
  // for an empty list or none.
  void SelectMinKJYWR(IKjywrInfos* list, ComPtr<IKjywrInfo>& company);
  // True when the client's first command-line parameter holds kRevenueSkinParam.
  static bool IsRevenueSkin();

 protected:
  // The step of each way of starting; progress is never none.
  virtual void DoProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) = 0;
  // The manager's valid companies; none with the manager's reason copied.
  ComPtr<IKjywrInfos> ValidCompanies(IDKDJCompanyManager* manager);
  // Registration gave no company: the platform's pending upgrade failure when it
  // reports one (logged after name), else the manager's reason.
  void ApplyUpgradeRule(const char* name, IDKDJCompanyManager* manager);
  // Fails with code 1 and msg, logging logPrefix followed by msg.
  void Fail(const std::string& logPrefix, const char* msg);

  ComPtr<IErrorInfo> FErrorInfo;
  ComPtr<IDKDJRegisteInfo> FRegInfo;
};

class TDKDJSystemLoginHelperCommon final : public TDKDJSystemLoginHelperBase {
 protected:
  void DoProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) override;

 private:
  // No valid company: the registration view registers one.
  void RegisterFirst(IDKDJCompanyManager* manager, ComPtr<IKjywrInfo>& company);
  // Marks the company as just registered: the shared value written afresh.
  void MarkLogined(IKjywrInfo* company);
  // Several or one valid company: the operator's login, then the choice.
  void ChooseAmong(IDKDJCompanyManager* manager, IKjywrInfos* valid, ComPtr<IKjywrInfo>& company);
};

class TDKDJSystemLoginHelperNSRSBH final : public TDKDJSystemLoginHelperBase {
 protected:
  void DoProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) override;
};

class TDKDJSystemLoginHelperTicket final : public TDKDJSystemLoginHelperBase {
 protected:
  void DoProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) override;
};

}  // namespace vv
