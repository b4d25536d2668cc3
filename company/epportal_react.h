// A local company kept in step with the host's enterprise portal: whether and
// under which spelling the portal holds it, its registration there (with a
// default tax clerk when the portal has none), the portal switched to it and its
// basic and local-tax records written back, the frame's caption, its removal, and
// the portal's tax-number change tool.
//
// TEpportalReact is a worker object the company manager owns. Every operation is
// traced under "TEpportalReact.<name>", never raises, and leaves the reason of a
// failure in FErrorInfo, which no operation clears first: it holds the last failure.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"

namespace vv {

// Error texts; each has code kEpportalReactErrorCode unless its own code is given.
inline constexpr int kEpportalReactErrorCode = 1;
inline constexpr const char* kReactNoCompanyListMsg = "获取门户注册企业列表失败。";
inline constexpr const char* kReactNoCompanyIdMsg = "获取企业ID失败。";
inline constexpr const char* kReactRelinkFailedMsg = "执行纳税人信息关联处理失败。";
inline constexpr const char* kReactNoRegionMsg = "获取行政区划代码失败。";
inline constexpr const char* kReactBadParamsMsg = "参数传入有误。";
inline constexpr const char* kReactAddCompanyFailedMsg = "新增企业信息失败。";
inline constexpr const char* kReactAddClerkFailedMsg = "新增办税员信息失败。";
inline constexpr const char* kReactSwitchFailedMsg = "切换企业失败。";
inline constexpr const char* kChangeTaxNoFailedMsg = "执行换证失败。";

// Usage statistics, each with the elapsed milliseconds.
inline constexpr const char* kBaseInfoPerfectionStat = "epportalBaseInfoPerfection";
inline constexpr const char* kCallbackStat = "epportalCallback";

// The options the change tool is started with.
inline constexpr const char* kChangeToolParams = "ignoreNgHzErr=1;";

// Shanghai's region codes ("31", "3100"): there a company has an electronic tax
// account (DZBSZH), which the frame's caption shows, and a declaring company's
// certificate is checked at its login.
bool IsShanghaiRegion(const std::string& region);

// The status of a company in the portal (CompanyExistStatusInEpportal).
enum EpportalStatus : int {
  kEpportalListFailed = -1,
  kEpportalAbsent = 0,
  kEpportalSameCode = 1,    // registered under exactly the company's number
  kEpportalOtherCase = 2,   // in other letter case, or current under another number
};

class TEpportalReact {
 public:
  // The error record from the host's NewErrorInfo; raises when the host has none.
  TEpportalReact();
  TEpportalReact(const TEpportalReact&) = delete;
  TEpportalReact& operator=(const TEpportalReact&) = delete;

  // --- what the company manager calls -------------------------------------------
  // Makes sure the portal holds the company under exactly its number: registers
  // it when absent, replaces a portal entry spelled in other letter case. True
  // when the portal holds it afterwards. Records kBaseInfoPerfectionStat always.
  bool BaseInfoPerfection(IKjywrInfo* info);
  // Switches the portal to the company and writes its basic and local-tax
  // records back. True when switched and written. Records kCallbackStat always.
  bool UpdateCompanyInfo(IKjywrInfo* info);
  // Shows the company (with its branch, or its electronic tax account in
  // Shanghai) in the frame's caption; none logs and shows nothing.
  void RefreshFrameCompanyInfo(IKjywrInfo* info);
  // When the taxpayer number really changed (not only in letter case): writes
  // the operation log, tells the user and starts the portal's change tool.
  void ChangeKJYWRBM(IKjywrInfo* oldInfo, IKjywrInfo* newInfo);
  // Removes the company (under either spelling) from the portal; a company the
  // portal does not hold changes nothing.
  void DeleteEpportalCompany(IKjywrInfo* info);

  // --- the steps they are made of --------------------------------------------------
  // The company's EpportalStatus; portalCode receives the number the portal holds
  // it under (empty when absent).
  int CompanyExistStatusInEpportal(IKjywrInfo* info, std::string& portalCode);
  // Registers the company (region in the parameters, clerk, the portal switched
  // to it on a single-company portal, the declaration account when SBMS is 1).
  bool RegisteEpportal(IKjywrInfo* info);
  // Removes the portal company registered under portalCode and registers info
  // under its own number. True at once when the two are equal exactly; False for
  // no company or no portalCode.
  bool ProcessCaseSensitive(IKjywrInfo* info, const std::string& portalCode);
  // The clerk first, then the company (a multi-company portal).
  bool DoRegisteMutilVersion(IKjywrInfo* info, std::string& params, std::string& companyId);
  // The company first, then its clerk (a single-company portal).
  bool DoRegisteSingleVersion(IKjywrInfo* info, std::string& params, std::string& companyId);
  // Adds the company with clerkId under its trimmed number; params must hold
  // XZQHDM. companyId receives the portal's id.
  bool DoRegisteEpportal(IKjywrInfo* info, const std::string& clerkId, std::string& companyId, std::string& params);
  // True when the current portal company has a clerk (clerkId set) or the default
  // clerk was added to the company of companyId.
  bool CheckBSYExist(std::string& clerkId, std::string& companyId);
  // Both records, unless the product keeps them itself.
  bool RewritetoEpportal(IKjywrInfo* info);
  // The basic information into the portal's current company record.
  bool RewriteJCXX(IKjywrInfo* info);
  // A new local-tax record of the company.
  bool RewriteDSXX(IKjywrInfo* info);

  // The last failure; the owner copies it into its own record.
  ComPtr<IErrorInfo> FErrorInfo;
};

}  // namespace vv
