#include "withholding/db_upgrade.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/db_transaction.h"
#include "frame/exceptions.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/db_upgrade_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/sub_app_intf.h"
#include "frame/scope.h"
#include "frame/text/dates.h"
#include "frame/text/format.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kRepairFailedMsg = "TDKDJManager.RepairVQTDB 执行数据库语句失败：";

// The repair batch before the added columns.
constexpr const char* kRepairHead =
    "DROP TABLE if EXISTS SYJKBXMXB_WJR;"
    "CREATE TABLE SYJKBXMXB_WJR ("
    "KJYWRID INT NOT NULL, SYSBM VARCHAR(50) NOT NULL, NSRID VARCHAR(32) NOT NULL, "
    "SDYF VARCHAR(6) NOT NULL, BBLB VARCHAR(6) NOT NULL, QSRQ DATETIME NOT NULL, "
    "ZZRQ DATETIME NOT NULL, NDBF CURRENCY NOT NULL, YDBF CURRENCY NOT NULL, "
    "BQKCJE CURRENCY NOT NULL, BDSXRQ DATETIME NOT NULL, BZ VARCHAR(256), "
    "PRIMARY KEY (KJYWRID ASC, SYSBM ASC, NSRID ASC, SDYF ASC, BBLB ASC));";

// Columns the repair adds, each only to a table that lacks it.
struct AddedColumn {
  const char* table;
  const char* column;
  const char* statement;
};
constexpr AddedColumn kAddedColumns[] = {
    {"KJYWRXXB", "SFSSGS", "ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0;"},
    {"KJYWRXXB", "REGISTETIME", "ALTER TABLE KJYWRXXB ADD REGISTETIME DATETIME;"},
    {"SCJY_WSJK", "YBLSH", "ALTER TABLE SCJY_WSJK ADD YBLSH VARCHAR(40) DEFAULT '';"},
};

// The repair batch after the added columns. PZB_NEW is created here, so a
// repair that commits is never run again.
constexpr const char* kRepairTail =
    "DROP TABLE if EXISTS PZB_NEW;"
    "CREATE TABLE PZB_NEW ("
    "KJYWRID INT NOT NULL, LXID VARCHAR(50) NOT NULL, GZXX BLOB NOT NULL, "
    "GXSJ DATETIME, MD5BM VARCHAR(32), "
    "PRIMARY KEY (KJYWRID ASC, LXID ASC));"
    "ALTER TABLE ZDGXHL_MXB RENAME TO ZDGXHL_MXB_OLD;"
    "CREATE TABLE ZDGXHL_MXB ("
    "KJYWRID INTEGER NOT NULL, HZBH VARCHAR(32), SSGSNSRSBH VARCHAR(20) NOT NULL, "
    "SSGSMC VARCHAR(200), SFHGT INTEGER NOT NULL, SFMXSB INTEGER NOT NULL, "
    "QSRQ DATETIME, ZZRQ DATETIME, SDYF VARCHAR(8) NOT NULL, SRE CURRENCY NOT NULL, "
    "MSSD CURRENCY NOT NULL, ZYKCJZE CURRENCY NOT NULL, KCJJCXMHJ CURRENCY NOT NULL, "
    "YNSSDE CURRENCY NOT NULL, SL CURRENCY NOT NULL, YNSE CURRENCY NOT NULL, "
    "JMSE CURRENCY NOT NULL, YINGKJSE CURRENCY NOT NULL, YSBSE CURRENCY NOT NULL, "
    "SJYNSE CURRENCY NOT NULL, ZGSWJGDM VARCHAR(11), ZGSWJGMC VARCHAR(80), "
    "HSSRTJLX VARCHAR(5), "
    "PRIMARY KEY (KJYWRID ASC, SSGSNSRSBH ASC, SFMXSB ASC, SDYF ASC, HSSRTJLX ASC, HZBH ASC));"
    "INSERT INTO ZDGXHL_MXB (KJYWRID, HZBH, SSGSNSRSBH, SSGSMC, SFHGT, SFMXSB, QSRQ, ZZRQ, "
    "SDYF, SRE, MSSD, ZYKCJZE, KCJJCXMHJ, YNSSDE, SL, YNSE, JMSE, YINGKJSE, YSBSE, SJYNSE, "
    "ZGSWJGDM, ZGSWJGMC, HSSRTJLX) "
    "SELECT KJYWRID, HZBH, SSGSNSRSBH, SSGSMC, SFHGT, SFMXSB, QSRQ, ZZRQ, "
    "SDYF, SRE, MSSD, ZYKCJZE, KCJJCXMHJ, YNSSDE, SL, YNSE, JMSE, YINGKJSE, YSBSE, SJYNSE, "
    "ZGSWJGDM, ZGSWJGMC, HSSRTJLX FROM ZDGXHL_MXB_OLD;"
    "DROP TABLE if EXISTS ZDGXHL_MXB_OLD;"
    // Agents with a registration whose itemised income holds a '0701' row of a
    // taxpayer id beginning '50_XX' (the underscore itself, not a wildcard).
    "UPDATE KJYWRXXB SET SFSSGS = 1 WHERE EXISTS ("
    "SELECT 1 FROM KJYWRXXBMFB B JOIN FGZXJB F ON F.KJYWRID = B.KJYWRID "
    "WHERE B.KJYWRBM = KJYWRXXB.KJYWRBM AND F.SDXM = '0701' "
    "AND substr(F.NSRID, 1, 5) = '50_XX');";


// The names of table's columns into columns (none when the table does not
// exist); false with the statement in failed when they cannot be read.
bool ColumnsOf(IDBMechanism& db, const std::string& table, std::set<std::string>& columns,
               std::string& failed) {
  ComPtr<IDBQuery> query = db.NewQuery(nullptr);
  if (!query->OpenSQL("PRAGMA table_info(" + table + ")")) {
    failed = query->GetSQL();
    return false;
  }
  ComPtr<IDBFields> fields = query->GetFields();
  for (; !query->Eof(); query->Next()) columns.insert(fields->FieldByName("name")->AsString());
  return true;
}

// The repair batch for db as it stands into batch: the fixed statements with the
// column additions that db still needs. False with the failing statement in
// failed when a table's columns cannot be read.
bool BuildRepairBatch(IDBMechanism& db, std::string& batch, std::string& failed) {
  batch = kRepairHead;
  for (const AddedColumn& added : kAddedColumns) {
    std::set<std::string> columns;
    if (!ColumnsOf(db, added.table, columns, failed)) return false;
    if (!columns.contains(added.column)) batch += added.statement;
  }
  batch += kRepairTail;
  return true;
}

// The next dot-separated part of rest, which loses it and its dot.
std::string_view NextPart(std::string_view& rest) {
  size_t dot = rest.find('.');
  std::string_view part = rest.substr(0, dot);
  rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  return part;
}

int Sign(int c) { return (c > 0) - (c < 0); }

// Compares two parts by their leading digits as numbers, then by the rest as text.
int ComparePart(std::string_view a, std::string_view b) {
  auto split = [](std::string_view part) {
    const size_t digits = std::min(part.find_first_not_of("0123456789"), part.size());
    std::string_view number = part.substr(0, digits);
    while (!number.empty() && number.front() == '0') number.remove_prefix(1);
    return std::pair(number, part.substr(digits));
  };
  auto [numberA, restA] = split(a);
  auto [numberB, restB] = split(b);
  if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
  if (int c = numberA.compare(numberB)) return Sign(c);
  return Sign(restA.compare(restB));
}

}  // namespace

void StripVersionPrefix(std::string& version) {
  if (version.find_first_of("Vv") != std::string::npos) version.erase(0, 1);
}

int CompareVersions(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    if (int c = ComparePart(NextPart(a), NextPart(b))) return c;
  }
  return 0;
}

TDKDJDBUpgrade::TDKDJDBUpgrade(ComPtr<IErrorInfo> errorInfo) : FErrorInfo(std::move(errorInfo)) {}

bool TDKDJDBUpgrade::Fail(const std::string& text) {
  LogMsg(text);
  if (FErrorInfo) FErrorInfo->SetError(kErrBusiness, text);
  return false;
}

bool TDKDJDBUpgrade::ExecuteDBUpgrade() {
  return RunGuarded("TDKDJManager.ExecuteDBUpgrade", FErrorInfo, false, [&] {
    // A missing or unreadable version reads as "0": both scripts run.
    std::string version;
    GetDKDJVersion(version);
    ComPtr<ISubAppInfo> subApp = RequireSubAppInfo();
    const std::string dir = subApp->GetUpgradeDir();
    // Databases older than 2.1.300 first need the low-version script.
    if (CompareVersions(version, kLowVersion) < 0 &&
        !DoExecuteDBUpgrade(dir + kLowVersionScriptName, kLowVersionText))
      return false;
    // The main script runs on every call, whatever the stored version.
    if (!DoExecuteDBUpgrade(dir + kUpgradeScriptName, subApp->GetVersion())) return false;
    RepairVQTDB();
    AnalyzeWhenDue();
    return true;
  });
}

void TDKDJDBUpgrade::GetDKDJVersion(std::string& version) {
  version = "0";
  RunGuarded("TDKDJManager.GetDKDJVersion", FErrorInfo, [&] {
    ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
    query->SetSQL(FormatSQL("SELECT CSZ FROM CSB where CSLX=%q", {"VERSION"}));
    if (!query->Open()) {
      if (FErrorInfo) FErrorInfo->SetError(kErrBusiness, kVersionQueryFailedMsg);
      LogMsg(std::string("[TDKDJManager.GetDKDJVersion]查询参数表失败 ") + query->GetSQL());
      return;
    }
    if (query->RecordCount() != 1) {
      if (FErrorInfo) FErrorInfo->SetError(kErrBusiness, kVersionRowsMsg);
      LogMsg(std::string("[TDKDJManager.GetDKDJVersion]CSZ 存在多个Version记录 ") + query->GetSQL());
      return;
    }
    std::string stored = query->GetFields()->Get(0)->AsString();
    StripVersionPrefix(stored);
    version = std::move(stored);
  });
}

bool TDKDJDBUpgrade::DoExecuteDBUpgrade(const std::string& scriptFile, const std::string& version) {
  return RunGuarded("TDKDJManager.DoExecuteDBUpgrade", FErrorInfo, false, [&] {
    ComPtr<IBaseFuncs> baseFuncs = RequireBaseFuncs();
    // Without the host's key there is nothing to decipher with.
    const std::string key = RequireFileKey();
    // The plain script lives only as long as this call, whatever its outcome.
    TempPath plain(baseFuncs->GetTempFileName(".xml"));
    if (!baseFuncs->DecryptFile(scriptFile, plain.Path(), key, 0)) return Fail(scriptFile + "解密失败");
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    if (DBUpgradeService()->Upgrade(plain.Path(), db.get(), 0) == kResultFail)
      return Fail(scriptFile + "升级失败");
    // The version counts as reached only once it is recorded.
    ComPtr<ISubAppInfo> subApp = RequireSubAppInfo();
    if (!RequireBusinFuncs()
             ->WriteParam("VERSION", subApp->GetCode(), version,
                          Format("[%s]版本号", {subApp->GetName()})))
      return Fail(scriptFile + "升级后写入版本号" + version + "失败");
    return true;
  });
}

void TDKDJDBUpgrade::RepairVQTDB() {
  // Failures of the repair are logged only: the upgrade goes on without it.
  RunGuarded("TDKDJManager.RepairVQTDB", nullptr, [&] {
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    // PZB_NEW marks a database that was repaired before.
    ComPtr<IDBQuery> query = db->NewQuery(nullptr);
    query->SetSQL(FormatSQL("SELECT count(*) FROM sqlite_master WHERE type=%q AND name=%q",
                            {"table", "PZB_NEW"}));
    if (!query->Open()) {
      LogMsg(kRepairFailedMsg + query->GetSQL());
      return;
    }
    if (query->GetFields()->Get(0)->AsInteger() != 0) return;
    // All of the batch or none of it, also inside the caller's transaction.
    TransactionScope transaction(db, TransactionMode::kOwn);
    std::string batch, failed;
    if (!BuildRepairBatch(*db, batch, failed)) {
      LogMsg(kRepairFailedMsg + failed);
      return;
    }
    ComPtr<IDBCommand> command = db->NewCommand(nullptr);
    command->SetSQL(batch);
    if (!command->Execute()) {
      LogMsg(kRepairFailedMsg + batch);
      return;
    }
    transaction.Commit();
  });
}

void TDKDJDBUpgrade::AnalyzeWhenDue() {
  ComPtr<IUserConfig> config = RequireUserConfig();
  const std::string last = config->ReadString(kAnalyzeSection, kAnalyzeIdent, "0");
  // The stored date stands for its midnight; a text that is no date is very old.
  if (last != "0" && Now() - StrToDateDefEx(last, kMinDateTime) <= kAnalyzeIntervalDays) return;
  // Only an ANALYZE that ran counts: a failed one is due again on the next start.
  ComPtr<IDBCommand> command = RequireDBMechanism()->NewCommand(nullptr);
  if (!command->ExecSQL("ANALYZE")) {
    LogMsg("ANALYZE: " + command->GetLastError());
    return;
  }
  config->WriteString(kAnalyzeSection, kAnalyzeIdent,
                      FormatDateTime("yyyy-mm-dd", Date(), ModuleFormatSettings()));
}

}  // namespace vv
