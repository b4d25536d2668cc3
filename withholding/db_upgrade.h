// The upgrade of the local database to the library's version, worked for the
// withholding-agent manager: the version row of CSB, the two enciphered upgrade
// scripts that the host deciphers and runs, the one-time repair that creates
// PZB_NEW and reshapes some tables, and the monthly ANALYZE.
//
// Operations trace and log under the manager's names ("TDKDJManager.…") and store
// their failures in the manager's error record.
#pragma once

#include <string>
#include <string_view>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

namespace vv {

// The scripts in the sub-application's upgrade folder, and the version the
// low-version script brings a database to.
inline constexpr const char* kLowVersionScriptName = "DKDJUpgrade_LowVersion.dat";
inline constexpr const char* kUpgradeScriptName = "DKDJUpgrade.dat";
inline constexpr const char* kLowVersion = "2.1.300";
inline constexpr const char* kLowVersionText = "V2.1.300";

// The user setting that holds the date ("yyyy-mm-dd") of the last ANALYZE, and
// how many days may pass before the next one.
inline constexpr const char* kAnalyzeSection = "SysConfig";
inline constexpr const char* kAnalyzeIdent = "LastFXTime";
inline constexpr double kAnalyzeIntervalDays = 30.0;

inline constexpr const char* kVersionQueryFailedMsg = "查询参数表失败。";
inline constexpr const char* kVersionRowsMsg = "CSZ 存在多个Version记录。";

// When version holds a "V" or "v" anywhere, its first character (whatever it is)
// is removed: "V2.1.300" gives "2.1.300", "2.1.300" stays as it is.
void StripVersionPrefix(std::string& version);

// Compares two versions as dot-separated numbers: negative when a is lower, 0
// when equal, positive when higher. Each part compares by its leading digits as
// a number of any length, then by what follows them as text; a missing part is
// 0, so "2.1" equals "2.1.0" and "10.0" is higher than "2.1.300".
int CompareVersions(std::string_view a, std::string_view b);

class TDKDJDBUpgrade {
 public:
  // Works for the manager whose error record is errorInfo (may be none).
  explicit TDKDJDBUpgrade(ComPtr<IErrorInfo> errorInfo);

  // Brings the host's database up to the sub-application's version: the
  // low-version script while the stored version is below 2.1.300, then the main
  // script on every call, then the repair and, when 30 days have passed since the
  // last one, ANALYZE. True when every script that was due ran and its version
  // was recorded; False leaves the reason in the error record. Never raises.
  bool ExecuteDBUpgrade();

  // The database version from the CSB row VERSION without its leading "V"; "0"
  // when the table cannot be read or holds no row or several (error 1 with the
  // message then stands in the error record). Never raises.
  void GetDKDJVersion(std::string& version);

  // Deciphers scriptFile into a temporary ".xml" file, has the host's upgrade
  // service run it on the database and records version in CSB. True when all three
  // succeeded; False with error 1 and the reason in the error record otherwise.
  // The deciphered file is deleted in every case. Never raises.
  bool DoExecuteDBUpgrade(const std::string& scriptFile, const std::string& version);

  // The one-time repair, while the database has no table PZB_NEW: one transaction
  // of its own that either repairs the whole database or, on a failing step,
  // leaves it as it was and is tried again on the next call. Columns are added only
  // to tables that lack them. Failures are logged only. Never raises.
  void RepairVQTDB();

 private:
  // Runs ANALYZE and records today when the last one is more than 30 days old.
  void AnalyzeWhenDue();
  // Logs text and stores it with code 1; answers False for the caller to return.
  bool Fail(const std::string& text);

  ComPtr<IErrorInfo> FErrorInfo;
};

}  // namespace vv
