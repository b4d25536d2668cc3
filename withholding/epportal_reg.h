// The withholding agent in the host's enterprise portal and the declaration-password
// check with the tax bureau while an agent is registered. The operations are
// TDKDJManager's (withholding/dkdj_mgr_impl.h): IsExistCompanyInEpportal,
// RegisteEpportalCompany, DoReisteEpportal and DoSBMMCheckWhileReg; this header
// holds what they say and the settings they read.
//
// The declaration password is a secret: it reaches the bureau only as the MD5
// digest in the 6028 transaction's head and is never traced, logged or stored.
#pragma once

#include "frame/epportal_rules.h"

namespace vv {

// The bureau's transaction that checks a declaration password.
inline constexpr const char* kSBMMCheckTransaction = "6028";
// The answers of transaction 6028 that refuse the check: the channel's failures
// and the bureau's refusals. Every other answer (0 above all) passes.
inline constexpr int kSBMMCheckFailures[] = {-1, 8001, 9001, 9002, 9999, 1, 2};
inline constexpr const char* kSBMMCheckCaption = "正在校验申报密码，请稍后。";
inline constexpr const char* kSBMMCheckTitle = "进度";
inline constexpr int kSBMMCheckSteps = 100;

// Error texts, all with code kEpportalErrorCode.
inline constexpr int kEpportalErrorCode = 1;
inline constexpr const char* kNoPortalCompanyListMsg = "获取门户注册企业信息失败";
inline constexpr const char* kNoRegionCodeMsg = "获取行政区划代码失败。";
inline constexpr const char* kAddClerkFailedMsg = "新增办税员信息失败。";
inline constexpr const char* kAddCompanyFailedMsg = "新增企业信息失败。";

// Log lines.
inline constexpr const char* kNoNSGLVOLog = "[TDKDJManager.IsExistCompanyInEpportal] 纳管中获取当前企业VO失败。";
inline constexpr const char* kAddClerkFailedLog = "TDKDJManager.DoReisteEpportal 新增办税员信息失败";
inline constexpr const char* kAddClerkExceptionLog = "企业新增办税员信息失败。";
inline constexpr const char* kAddCompanyFailedLog = "TDKDJManager.DoReisteEpportal 新增企业信息失败";
inline constexpr const char* kSwitchBeforeDeleteFailedLog =
    "[TDKDJManager.IsExistCompanyInEpportal] 门户切换企业[%s]失败，未删除门户中的企业。";
inline constexpr const char* kNoPortalCompanyKeyLog =
    "[TDKDJManager.IsExistCompanyInEpportal] 门户企业[%s]的企业ID为空，未删除门户中的企业。";
// The operation-log line of a registration: taxpayer number, portal company id.
inline constexpr const char* kPortalCompanyAddedFmt = "门户新增企业：税号[%s]，企业ID[%s]";

// The portal's parameter keys and texts.
inline constexpr const char* kRegionParam = "XZQHDM=";

inline constexpr const char* kBadClerkMobileLog =
    "[TDKDJManager.DoReisteEpportal] 默认办税员手机号设置不是11位数字，使用默认值。";

}  // namespace vv
