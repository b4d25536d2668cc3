// The error codes and texts that every part of the library stores in its error records.
#pragma once

namespace vv {

// The results of the library's Integer operations.
inline constexpr int kResultOk = 0;
inline constexpr int kResultFail = -1;
// The host's answer of IGlobalAccess::InitEnv that asks the preparation of a
// sub-application to stop; the manager hands it on as its own result.
inline constexpr int kResultStop = 3;

// The tax bureau's transaction results that count as failure for every transaction
// (some transactions add their own).
inline constexpr int kBureauFailureResults[] = {-1, 8001, 9001, 9002, 9999};

inline constexpr int kErrBusiness = 1;            // a business failure with a user message
inline constexpr int kErrException = 1000001;     // an exception: "[Class.Method]" + its message
inline constexpr int kErrDatabase = 1000002;      // a failed database operation
inline constexpr int kErrWriteCompany = 2000018;  // writing the enterprise information back
inline constexpr int kErrWriteLocalTax = 2000019; // writing the local-tax information back

inline constexpr const char* kErrDatabaseMsg = "执行数据库操作失败，请联系服务商。";
inline constexpr const char* kErrWriteCompanyMsg = "回写企业信息失败！";
inline constexpr const char* kErrWriteLocalTaxMsg = "回写地税信息失败！";
inline constexpr const char* kRevenueInfosObtainedMsg = "信息获取成功。";

}  // namespace vv
