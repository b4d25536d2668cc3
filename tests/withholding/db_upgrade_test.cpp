/*
 * Exercises the database upgrade on a real database in a temporary home: reading and comparing the
 * stored version, running the two enciphered scripts, the one-time repair of the tables and the
 * ANALYZE that follows at intervals. The fixture enciphers scripts with the home's key. A new
 * worker then does each run, and the outcome is read back from the tables, the debugger's lines,
 * the count of host calls and the shared error record. Since database and error record outlive a
 * worker, tests that loop over cases reset what the previous case left before they run the next.
 * The last tests go through the manager with the sample host's own scripts.
 */
#include "withholding/db_upgrade.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/clock.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/host/db_intf.h"
#include "frame/text/dates.h"
#include "hostapp/base_funcs.h"
#include "hostapp/db_upgrade_service.h"
#include "hostapp/home.h"
#include "tests/common/fixed_clock.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"
#include "tests/withholding/dkdj_manager_fixture.h"

namespace {

namespace fs = std::filesystem;
using vv::ComPtr;
using vv::TDateTime;
using Kind = vvhost::Debugger::Kind;

// What the test scripts leave behind: the low-version script makes LOW_MARK, the
// main script notes in MAIN_MARK the version it found, so that the order shows.
constexpr const char* kLowScript =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<upgrade><statement>CREATE TABLE LOW_MARK (X INTEGER)</statement></upgrade>\n";
// group_concat joins all VERSION rows, and coalesce turns the NULL of an empty set into 'none'.
// The table is made only if absent and each run adds a row, so MAIN_MARK becomes a history of the
// versions that successive runs found.
constexpr const char* kMainScript =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<upgrade>"
    "<statement>CREATE TABLE IF NOT EXISTS MAIN_MARK (SEEN VARCHAR(50))</statement>"
    "<statement>INSERT INTO MAIN_MARK SELECT coalesce((SELECT group_concat(CSZ) FROM CSB "
    "WHERE CSLX = 'VERSION'), 'none')</statement>"
    "</upgrade>\n";
// The first statement is valid and the second cannot succeed, so a HALF_MARK table left behind
// would show that a rejected script was not rolled back.
constexpr const char* kFailingScript =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<upgrade><statement>CREATE TABLE HALF_MARK (X)</statement>"
    "<statement>INSERT INTO NO_SUCH_TABLE VALUES (1)</statement></upgrade>\n";

// The shared fixed clock, standing at 2024-03-15 10:00:00.
struct FixedClock : vvtest::FixedClock {
  // A TDateTime counts days, with the time of day as the fraction, so date and time are simply
  // added.
  FixedClock() : vvtest::FixedClock(vv::EncodeDate(2024, 3, 15) + vv::EncodeTime(10, 0, 0)) {}
};

// A host on a fresh home in a temporary folder (real database, settings, folders
// and file key) with both scripts enciphered in its upgrade folder.
class DBUpgradeTest : public vvtest::FrameTest {
 protected:
  // The fixture's clock is in place before the home opens. The home must be attached before the
  // scripts are written, because PutScript needs the upgrade folder and the file key from the
  // host's globals. A fatal failure in here makes the framework skip the test body but still call
  // TearDown.
  void SetUp() override {
    FrameTest::SetUp();
    vv::SetClock(&clock);
    std::string error;
    home = vvhost::Home::Open(dir.Path().string(), error);
    ASSERT_TRUE(home) << error;
    home->Attach(global());
    global().subAppInfo->version = "2.2.0";
    db = home->Db();
    upgradeDir = global().subAppInfo->GetUpgradeDir();
    PutScript(vv::kLowVersionScriptName, kLowScript);
    PutScript(vv::kUpgradeScriptName, kMainScript);
    errorInfo = vv::NewErrorInfo();
  }
  // The references to the database, the fixture's own and the host's, are dropped before the home
  // that supplied it. The clock is unset while the member it points to still exists.
  void TearDown() override {
    errorInfo = nullptr;
    db = nullptr;
    global().db = nullptr;
    home.reset();
    vv::SetClock(nullptr);
    FrameTest::TearDown();
  }

  // Public for the cases' arranging steps.
 public:

  vvhost::GlobalAccess& global() { return host().Global(); }
  // Each call gives a new worker, but all of them write to the same error record. A message from
  // an earlier run therefore stays there until a test clears it.
  vv::TDKDJDBUpgrade Worker() { return vv::TDKDJDBUpgrade(errorInfo); }

  // Enciphers with whatever key the host holds at the moment of the call, which lets a test write
  // a script under a foreign key. The folder and the name are joined without a separator.
  void PutScript(const std::string& name, const std::string& plain) {
    const std::string source = dir.File("plain.xml");
    // The unnamed stream is closed at the end of this statement, so the whole text is on disk
    // before EncryptFile reads it.
    std::ofstream(source, std::ios::binary) << plain;
    std::string error;
    ASSERT_TRUE(vvhost::EncryptFile(source, upgradeDir + name, global().fileKey, error)) << error;
    fs::remove(source);
  }
  // Takes several statements separated by semicolons. A failed assertion leaves only this helper:
  // the test is marked as failed, but its body goes on.
  void Exec(const std::string& sql) {
    ComPtr<vv::IDBCommand> command = db->NewCommand(nullptr);
    ASSERT_TRUE(command->ExecSQL(sql)) << sql << ": " << command->GetLastError();
  }
  // The values of the first column of sql joined by ",", or a failure text.
  std::string Column(const std::string& sql) {
    ComPtr<vv::IDBQuery> q = db->NewQuery(nullptr);
    if (!q->OpenSQL(sql)) return "<failed: " + q->GetLastError() + ">";
    std::string out;
    // No comma is written while out is still empty, so empty values at the start leave no trace,
    // and a result without rows also gives an empty string.
    for (; !q->Eof(); q->Next()) out += (out.empty() ? "" : ",") + q->GetFields()->Get(0)->AsString();
    return out;
  }
  bool HasColumn(const std::string& table, const std::string& column) {
    return Column("SELECT count(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'") == "1";
  }
  // Everything the database holds, to compare before and after a failed repair.
  std::string Snapshot() {
    // The schema text covers tables, indexes and added columns, since SQLite rewrites a table's
    // stored SQL when a column is added. The two other parts cover the key values of the rows that
    // the repair copies or updates.
    return Column("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name") +
           "|" + Column("SELECT KJYWRID || SSGSNSRSBH || SDYF FROM ZDGXHL_MXB") + "|" +
           Column("SELECT KJYWRBM FROM KJYWRXXB");
  }
  bool TempFolderEmpty() { return fs::is_empty(global().baseFuncs->GetTempDir()); }
  std::string LastFXTime() { return global().userConfig->ReadString("SysConfig", "LastFXTime", "<none>"); }

  // Declared first and so destroyed last, after the members that may still use files in it.
  vvtest::TempDir dir;
  FixedClock clock;
  std::unique_ptr<vvhost::Home> home;
  // The tests' own reference, separate from the one in the host's globals, which a test may set to
  // null to see how the worker copes.
  ComPtr<vvhost::Database> db;
  std::string upgradeDir;
  ComPtr<vv::IErrorInfo> errorInfo;
};

// --- versions ---------------------------------------------------------------------------

TEST(DBUpgradeVersionTest, StripVersionPrefix_DropsTheFirstCharacterWhenAVStandsAnywhere) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The V only triggers the cut; what goes is always the first character. "V2.1.300" becomes
  // "2.1.300", but "2.1.300V" loses its 2 and keeps the V. Upper and lower case both count.
  const Case cases[] = {{"V2.1.300", "2.1.300"}, {"v2.1.4", "2.1.4"}, {"2.1.300", "2.1.300"},
                        {"2.1.300V", ".1.300V"}, {"", ""},          {"0", "0"}};
  for (const Case& c : cases) {
    std::string v = c.in;
    vv::StripVersionPrefix(v);
    EXPECT_EQ(v, c.out) << c.in;
  }
}

TEST(DBUpgradeVersionTest, CompareVersions_ComparesDotSeparatedNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Parts compare as numbers: in "2.1.4" against "2.1.300" 4 is below 300, though as text it would
  // sort after it. A missing part counts as 0, so "2.1" equals "2.1.0", and leading zeros do not
  // matter. The twenty nines exceed a 64-bit integer and must still rank above 2 instead of
  // wrapping round.
  const Case cases[] = {
      {"2.1.29", "2.1.300", -1}, {"2.1.4", "2.1.300", -1}, {"2.1.300", "2.1.300", 0}, {"10.0", "2.1.300", 1},
      {"2.1", "2.1.0", 0},       {"0", "2.1.300", -1},      {"", "2.1.300", -1},      {".1.300V", "2.1.300", -1},
      {"2.1.300V", "2.1.300", 1}, {"2.01.300", "2.1.300", 0}, {"99999999999999999999.0", "2.1", 1},
      {"2.2.0", "2.1.300", 1},
  };
  for (const Case& c : cases) {
    int r = vv::CompareVersions(c.a, c.b);
    // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1 before
    // the comparison.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    // With the arguments swapped the sign must flip, otherwise the order would depend on which
    // side the stored version stands.
    int back = vv::CompareVersions(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST_F(DBUpgradeTest, ExecuteDBUpgrade_StoredVersion_RunsTheLowScriptOnlyBelow2_1_300) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;  // CSZ of each VERSION row before
    bool lowRuns;
    const char* message;  // the error record's message afterwards
  };
  // With no VERSION row or with two, the version is taken as 0, which is below 2.1.300, so the low
  // script runs. The upgrade still succeeds, yet the message about the rows stays in the error
  // record. "2.1.300V" is cut to ".1.300V" and so ranks below as well.
  const Case cases[] = {
      {"no VERSION row", {}, true, vv::kVersionRowsMsg},
      {"two VERSION rows", {"V2.1.300", "V2.2.0"}, true, vv::kVersionRowsMsg},
      {"V2.1.29", {"V2.1.29"}, true, ""},
      {"V2.1.4 is lower as a number", {"V2.1.4"}, true, ""},
      {"V2.1.300", {"V2.1.300"}, false, ""},
      {"10.0 is higher as a number", {"10.0"}, false, ""},
      {"a V not in front loses the first digit", {"2.1.300V"}, true, ""},
  };
  for (const Case& c : cases) {
    // The low script creates LOW_MARK without IF NOT EXISTS and would fail if the table were left
    // from the previous case. MAIN_MARK goes too, so that it holds the row of this run only.
    Exec("DELETE FROM CSB; DROP TABLE IF EXISTS LOW_MARK; DROP TABLE IF EXISTS MAIN_MARK");
    for (const char* csz : c.rows)
      Exec(vv::FormatSQL("INSERT INTO CSB (CSLX, CSZ) VALUES ('VERSION', %q)", {csz}));
    errorInfo->Clear();

    EXPECT_TRUE(Worker().ExecuteDBUpgrade()) << c.name << ": " << errorInfo->GetErrorMsg();
    EXPECT_EQ(db->TableExists("LOW_MARK"), c.lowRuns) << c.name;
    // Once the low script has run, the stored version is V2.1.300 whatever stood there before, and
    // that is what the main script finds. Otherwise it finds the row untouched, with its V still
    // in front.
    std::string seen = c.lowRuns ? "V2.1.300" : (c.rows.empty() ? "none" : c.rows[0]);
    if (!c.lowRuns && c.rows.size() > 1) seen = "V2.1.300,V2.2.0";
    EXPECT_EQ(Column("SELECT SEEN FROM MAIN_MARK"), seen) << c.name << ": the main script runs after the low one";
    EXPECT_EQ(Column("SELECT ZXTDM || '|' || CSZ || '|' || CSMS FROM CSB WHERE CSLX = 'VERSION'"),
              "ZIZUR|2.2.0|[代扣代缴]版本号")
        << c.name << ": one row with the sub-application's version";
    EXPECT_EQ(errorInfo->GetErrorMsg(), c.message) << c.name;
    // A non-empty expected message goes with the business error code, an empty one with 0.
    EXPECT_EQ(errorInfo->GetErrorCode(), *c.message ? vv::kErrBusiness : 0) << c.name;
    EXPECT_TRUE(TempFolderEmpty()) << c.name;
  }
}

// The first run starts without a version, passes through V2.1.300 and ends by storing 2.2.0. The
// second run finds 2.2.0 and skips the low script. LOW_MARK is dropped in between, so its return
// would give away a second run of that script.
TEST_F(DBUpgradeTest, ExecuteDBUpgrade_UpToDate_RunsOnlyTheMainScriptEveryTime) {
  ASSERT_TRUE(Worker().ExecuteDBUpgrade());
  Exec("DROP TABLE LOW_MARK");
  ASSERT_TRUE(Worker().ExecuteDBUpgrade());
  EXPECT_FALSE(db->TableExists("LOW_MARK"));
  EXPECT_EQ(Column("SELECT SEEN FROM MAIN_MARK"), "V2.1.300,2.2.0");
}

TEST_F(DBUpgradeTest, GetDKDJVersion_UnreadableTable_AnswersZeroWithTheQueryMessage) {
  Exec("DROP TABLE CSB");
  // Preset to a value that is no version, to show that the failing call overwrites it with "0"
  // rather than leaving it alone.
  std::string version = "x";
  Worker().GetDKDJVersion(version);
  EXPECT_EQ(version, "0");
  EXPECT_EQ(errorInfo->GetErrorCode(), vv::kErrBusiness);
  EXPECT_EQ(errorInfo->GetErrorMsg(), vv::kVersionQueryFailedMsg);
  EXPECT_EQ(debugger().Texts(Kind::kLogW),
            std::vector<std::string>{"[TDKDJManager.GetDKDJVersion]查询参数表失败 SELECT CSZ FROM CSB where CSLX='VERSION'"});
}

TEST_F(DBUpgradeTest, GetDKDJVersion_RowCounts_LogTheStatement) {
  Exec("INSERT INTO CSB (CSLX, CSZ) VALUES ('VERSION', 'V2.1.300'), ('VERSION', 'V2.1.301')");
  std::string version;
  Worker().GetDKDJVersion(version);
  EXPECT_EQ(version, "0");
  EXPECT_EQ(debugger().Texts(Kind::kLogW),
            std::vector<std::string>{"[TDKDJManager.GetDKDJVersion]CSZ 存在多个Version记录 SELECT CSZ FROM CSB where CSLX='VERSION'"});
  Exec("DELETE FROM CSB WHERE CSZ = 'V2.1.301'");
  // With one row left the same call gives the version without its V, although the error record has
  // not been cleared since the ambiguous read.
  Worker().GetDKDJVersion(version);
  EXPECT_EQ(version, "2.1.300");
}

// --- failures -----------------------------------------------------------------------------

TEST_F(DBUpgradeTest, ExecuteDBUpgrade_FailingStep_AnswersFalseWithTheReasonAndNoPlainScriptLeft) {
  struct Case {
    const char* name;
    const char* version;              // stored before
    // A plain function pointer, so the lambdas capture nothing and receive the fixture as an
    // argument. Through a DBUpgradeTest reference they could not reach protected members, hence
    // the fixture's public section.
    void (*arrange)(DBUpgradeTest&);  // breaks one step
    const char* script;               // the script whose step fails
    const char* reason;               // what follows the script's path
    int decryptions;                  // scripts the host was asked to decipher
  };
  // The counts show how far each run got. A missing low script is still handed to DecryptFile
  // once, and the main script is then never tried. Starting from V2.1.29, a rejected main script
  // gives 2, because the low one was deciphered and run first. From V2.1.300 only the main script
  // is deciphered, which gives 1.
  const Case cases[] = {
      {"low script missing", "V2.1.29", [](DBUpgradeTest& t) { fs::remove(t.upgradeDir + vv::kLowVersionScriptName); },
       vv::kLowVersionScriptName, "解密失败", 1},
      {"main script under another key", "V2.1.300",
       [](DBUpgradeTest& t) {
         // The foreign key is in place only while the script is enciphered. The worker then
         // deciphers with the home's key and fails.
         const std::string key = t.global().fileKey;
         t.global().fileKey = "another key";
         t.PutScript(vv::kUpgradeScriptName, kMainScript);
         t.global().fileKey = key;
       },
       vv::kUpgradeScriptName, "解密失败", 1},
      {"low script rejected", "V2.1.29", [](DBUpgradeTest& t) { t.PutScript(vv::kLowVersionScriptName, kFailingScript); },
       vv::kLowVersionScriptName, "升级失败", 1},
      {"main script rejected", "V2.1.29", [](DBUpgradeTest& t) { t.PutScript(vv::kUpgradeScriptName, kFailingScript); },
       vv::kUpgradeScriptName, "升级失败", 2},
      {"version not written", "V2.1.300",
       [](DBUpgradeTest& t) {
         // The main script does not touch CSB, so it runs through. Only the later insert of the
         // new version is refused, and the reason names that version.
         t.Exec("CREATE TRIGGER CSB_REFUSE BEFORE INSERT ON CSB BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       vv::kUpgradeScriptName, "升级后写入版本号2.2.0失败", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutScript(vv::kLowVersionScriptName, kLowScript);
    PutScript(vv::kUpgradeScriptName, kMainScript);
    // The trigger must go before the next insert into CSB, which it would refuse.
    Exec("DROP TRIGGER IF EXISTS CSB_REFUSE; DELETE FROM CSB");
    Exec(vv::FormatSQL("INSERT INTO CSB (CSLX, CSZ) VALUES ('VERSION', %q)", {c.version}));
    errorInfo->Clear();
    c.arrange(*this);
    // Cleared after the arranging step, so that the counts and log lines below come from the
    // upgrade alone.
    global().baseFuncs->ClearCalls();
    debugger().ClearLines();

    EXPECT_FALSE(Worker().ExecuteDBUpgrade());
    // The error record and the log carry the same text: the script's full path directly followed
    // by the reason.
    const std::string text = upgradeDir + c.script + c.reason;
    EXPECT_EQ(errorInfo->GetErrorCode(), vv::kErrBusiness);
    EXPECT_EQ(errorInfo->GetErrorMsg(), text);
    EXPECT_EQ(debugger().Texts(Kind::kLog), std::vector<std::string>{text});
    EXPECT_EQ(global().baseFuncs->Count("DecryptFile"), c.decryptions);
    EXPECT_TRUE(TempFolderEmpty()) << "the deciphered script is deleted";
    EXPECT_FALSE(db->TableExists("HALF_MARK")) << "a rejected script leaves nothing";
    EXPECT_FALSE(db->TableExists("PZB_NEW")) << "no repair after a failed upgrade";
  }
}

TEST_F(DBUpgradeTest, ExecuteDBUpgrade_WithoutDatabase_ReportsTheException) {
  global().db = nullptr;
  EXPECT_FALSE(Worker().ExecuteDBUpgrade());
  EXPECT_EQ(errorInfo->GetErrorCode(), vv::kErrException);
  // The exception does not leave ExecuteDBUpgrade. It becomes a false answer, with the failing
  // operation's name in front of the exception's text.
  EXPECT_EQ(errorInfo->GetErrorMsg(), "[TDKDJManager.DoExecuteDBUpgrade]宿主程序未提供数据库接口。");
  EXPECT_TRUE(TempFolderEmpty());
}

// A host that names no file key is refused like any other missing host answer:
// nothing is deciphered with an empty key and the reason says what is missing.
TEST_F(DBUpgradeTest, ExecuteDBUpgrade_WithoutFileKey_DecryptsNothingAndSaysWhy) {
  global().fileKey.clear();
  global().baseFuncs->ClearCalls();
  EXPECT_FALSE(Worker().ExecuteDBUpgrade());
  EXPECT_EQ(errorInfo->GetErrorCode(), vv::kErrException);
  EXPECT_EQ(errorInfo->GetErrorMsg(), "[TDKDJManager.DoExecuteDBUpgrade]宿主程序未提供文件密钥。");
  // The key is checked before the host is asked to decipher, so not even a failed attempt is
  // counted.
  EXPECT_EQ(global().baseFuncs->Count("DecryptFile"), 0);
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_FALSE(db->TableExists("PZB_NEW")) << "no repair after a failed upgrade";
}

TEST_F(DBUpgradeTest, ExecuteDBUpgrade_TracesEachOperationUnderTheManagersNames) {
  ASSERT_TRUE(Worker().ExecuteDBUpgrade());
  // DoExecuteDBUpgrade appears twice because a fresh home has no version: once for the low script
  // and once for the main one. Each entry must have its matching leave line, five in all.
  EXPECT_EQ(debugger().Texts(Kind::kEnter),
            (std::vector<std::string>{"TDKDJManager.ExecuteDBUpgrade", "TDKDJManager.GetDKDJVersion",
                                      "TDKDJManager.DoExecuteDBUpgrade", "TDKDJManager.DoExecuteDBUpgrade",
                                      "TDKDJManager.RepairVQTDB"}));
  EXPECT_EQ(debugger().Texts(Kind::kLeave).size(), 5u);
}

// --- the repair -----------------------------------------------------------------------------

class RepairTest : public DBUpgradeTest {
 protected:
  // Agent A is 1 in KJYWRXXB, but its FGZXJB row belongs to 11, so it is found only through the
  // shared KJYWRBM in KJYWRXXBMFB. B's id has a letter where A's has an underscore, which an
  // unescaped LIKE pattern would also match. C differs in SDXM. Only A may be marked. The two
  // ZDGXHL_MXB rows must survive the rebuild of their table.
  void SetUp() override {
    DBUpgradeTest::SetUp();
    // Agents: A has a listed-company row, B only a look-alike id, C another item.
    Exec("INSERT INTO KJYWRXXB (KJYWRID, KJYWRBM) VALUES (1, 'A'), (2, 'B'), (3, 'C');"
         "INSERT INTO KJYWRXXBMFB (KJYWRID, KJYWRBM) VALUES (1, 'A'), (11, 'A'), (2, 'B'), (3, 'C');"
         "INSERT INTO FGZXJB (KJYWRID, SDYF, NSRID, SDXM) VALUES "
         "(11, '202401', '50_XX0001', '0701'), (2, '202401', '50aXX0001', '0701'), "
         "(3, '202401', '50_XX0002', '0702');"
         "INSERT INTO ZDGXHL_MXB (KJYWRID, HZBH, SSGSNSRSBH, SFHGT, SFMXSB, SDYF, SRE, MSSD, ZYKCJZE, "
         "KCJJCXMHJ, YNSSDE, SL, YNSE, JMSE, YINGKJSE, YSBSE, SJYNSE, HSSRTJLX) VALUES "
         "(1, 'H1', '91310000X', 1, 0, '202401', 100, 0, 0, 0, 100, 0.2, 20, 0, 20, 0, 20, '1'),"
         "(1, 'H2', '91310000Y', 0, 1, '202402', 50, 0, 0, 0, 50, 0.2, 10, 0, 10, 0, 10, '2')");
  }
};

TEST_F(RepairTest, RepairVQTDB_FreshDatabase_CreatesAddsRebuildsAndMarks) {
  Worker().RepairVQTDB();
  EXPECT_TRUE(db->TableExists("PZB_NEW"));
  EXPECT_TRUE(db->TableExists("SYJKBXMXB_WJR"));
  EXPECT_FALSE(db->TableExists("ZDGXHL_MXB_OLD"));
  EXPECT_TRUE(HasColumn("KJYWRXXB", "SFSSGS"));
  EXPECT_TRUE(HasColumn("KJYWRXXB", "REGISTETIME"));
  EXPECT_TRUE(HasColumn("SCJY_WSJK", "YBLSH"));
  // A1 means that A has SFSSGS 1. B and C keep the column's default of 0.
  EXPECT_EQ(Column("SELECT KJYWRBM || SFSSGS FROM KJYWRXXB ORDER BY KJYWRBM"), "A1,B0,C0");
  // Each row is its five values run together: H1, 91310000X, 202401, 100 and 20 for the first,
  // which shows that the copy put the values back in the right columns.
  EXPECT_EQ(Column("SELECT HZBH || SSGSNSRSBH || SDYF || SRE || YNSE FROM ZDGXHL_MXB ORDER BY HZBH"),
            "H191310000X20240110020,H291310000Y2024025010");
  // group_concat folds the rows into one before ORDER BY applies, so the names come in column
  // order: HZBH stands second here although it is sixth in the key. The key positions themselves
  // are checked in the next test.
  EXPECT_EQ(Column("SELECT group_concat(name) FROM pragma_table_info('ZDGXHL_MXB') WHERE pk > 0 ORDER BY pk"),
            "KJYWRID,HZBH,SSGSNSRSBH,SFMXSB,SDYF,HSSRTJLX");
  EXPECT_EQ(Column("SELECT name FROM pragma_table_info('PZB_NEW') WHERE pk > 0 ORDER BY pk"), "KJYWRID,LXID");
  EXPECT_FALSE(db->InTransaction());
  EXPECT_TRUE(debugger().Texts(Kind::kLog).empty());
}

TEST_F(RepairTest, RepairVQTDB_TablesAndColumns_TakeTheirTypesConstraintsAndKeys) {
  // A stale SYJKBXMXB_WJR of another shape with a row: it is dropped and made anew, empty.
  Exec("CREATE TABLE SYJKBXMXB_WJR (X TEXT); INSERT INTO SYJKBXMXB_WJR VALUES ('old')");
  Worker().RepairVQTDB();
  ASSERT_TRUE(db->TableExists("PZB_NEW"));
  struct Case {
    const char* table;
    const char* columns;  // name type notnull pk, in column order
  };
  // The two numbers after the type are the NOT NULL flag and the position in the primary key, 0
  // meaning not part of it. "HZBH VARCHAR(32) 0 6" is thus a nullable column that comes sixth in
  // the key.
  const Case cases[] = {
      {"SYJKBXMXB_WJR",
       "KJYWRID INT 1 1,SYSBM VARCHAR(50) 1 2,NSRID VARCHAR(32) 1 3,SDYF VARCHAR(6) 1 4,BBLB VARCHAR(6) 1 5,"
       "QSRQ DATETIME 1 0,ZZRQ DATETIME 1 0,NDBF CURRENCY 1 0,YDBF CURRENCY 1 0,BQKCJE CURRENCY 1 0,"
       "BDSXRQ DATETIME 1 0,BZ VARCHAR(256) 0 0"},
      {"PZB_NEW", "KJYWRID INT 1 1,LXID VARCHAR(50) 1 2,GZXX BLOB 1 0,GXSJ DATETIME 0 0,MD5BM VARCHAR(32) 0 0"},
      {"ZDGXHL_MXB",
       "KJYWRID INTEGER 1 1,HZBH VARCHAR(32) 0 6,SSGSNSRSBH VARCHAR(20) 1 2,SSGSMC VARCHAR(200) 0 0,"
       "SFHGT INTEGER 1 0,SFMXSB INTEGER 1 3,QSRQ DATETIME 0 0,ZZRQ DATETIME 0 0,SDYF VARCHAR(8) 1 4,"
       "SRE CURRENCY 1 0,MSSD CURRENCY 1 0,ZYKCJZE CURRENCY 1 0,KCJJCXMHJ CURRENCY 1 0,YNSSDE CURRENCY 1 0,"
       "SL CURRENCY 1 0,YNSE CURRENCY 1 0,JMSE CURRENCY 1 0,YINGKJSE CURRENCY 1 0,YSBSE CURRENCY 1 0,"
       "SJYNSE CURRENCY 1 0,ZGSWJGDM VARCHAR(11) 0 0,ZGSWJGMC VARCHAR(80) 0 0,HSSRTJLX VARCHAR(5) 0 5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Column(std::string("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || pk FROM "
                                 "pragma_table_info('") + c.table + "') ORDER BY cid"),
              c.columns)
        << c.table;
  EXPECT_EQ(Column("SELECT count(*) FROM SYJKBXMXB_WJR"), "0");

  struct Added {
    const char* table;
    const char* column;
    const char* typeAndDefault;
  };
  // SQLite reports a default as SQL text, so an empty string default shows as two quotes, while a
  // column without a default gives NULL, shown here as none.
  const Added added[] = {{"KJYWRXXB", "SFSSGS", "INTEGER 0"},
                         {"KJYWRXXB", "REGISTETIME", "DATETIME none"},
                         {"SCJY_WSJK", "YBLSH", "VARCHAR(40) ''"}};
  for (const Added& a : added)
    EXPECT_EQ(Column(std::string("SELECT type || ' ' || coalesce(dflt_value, 'none') FROM pragma_table_info('") +
                     a.table + "') WHERE name = '" + a.column + "'"),
              a.typeAndDefault)
        << a.table << "." << a.column;
}

TEST_F(RepairTest, RepairVQTDB_FailingBatch_LogsEveryStatementInItsOrder) {
  // The final UPDATE needs this table. Without it the batch fails, and the failure log then holds
  // every statement to check.
  Exec("ALTER TABLE FGZXJB RENAME TO FGZXJB_AWAY");
  Worker().RepairVQTDB();
  const std::vector<std::string> logged = debugger().Texts(Kind::kLog);
  ASSERT_EQ(logged.size(), 1u);
  const std::string prefix = "TDKDJManager.RepairVQTDB 执行数据库语句失败：";
  ASSERT_EQ(logged[0].rfind(prefix, 0), 0u);
  std::vector<std::string> statements;
  std::string batch = logged[0].substr(prefix.size());
  // Cuts the batch at each semicolon. For "a;b" end is 1, then 3, and start becomes 4, which ends
  // the loop; a trailing semicolon adds no empty entry. This holds only while no statement has a
  // semicolon inside it.
  for (size_t start = 0, end; start < batch.size(); start = end + 1) {
    end = batch.find(';', start);
    if (end == std::string::npos) end = batch.size();
    statements.push_back(batch.substr(start, end - start));
  }
  // The order matters: the old table is renamed before its successor takes the name, the rows are
  // copied before the old one is dropped, and SFSSGS is added before the UPDATE sets it.
  const char* const heads[] = {
      "DROP TABLE if EXISTS SYJKBXMXB_WJR",
      "CREATE TABLE SYJKBXMXB_WJR (",
      "ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0",
      "ALTER TABLE KJYWRXXB ADD REGISTETIME DATETIME",
      "ALTER TABLE SCJY_WSJK ADD YBLSH VARCHAR(40) DEFAULT ''",
      "DROP TABLE if EXISTS PZB_NEW",
      "CREATE TABLE PZB_NEW (",
      "ALTER TABLE ZDGXHL_MXB RENAME TO ZDGXHL_MXB_OLD",
      "CREATE TABLE ZDGXHL_MXB (",
      "INSERT INTO ZDGXHL_MXB (",
      "DROP TABLE if EXISTS ZDGXHL_MXB_OLD",
      "UPDATE KJYWRXXB SET SFSSGS = 1 ",
  };
  // Fatal on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(statements.size(), std::size(heads)) << batch;
  for (size_t i = 0; i < statements.size(); ++i)
    EXPECT_EQ(statements[i].rfind(heads[i], 0), 0u) << i << ": " << statements[i];
}

// The presence of PZB_NEW marks the repair as done. A second pass would drop and recreate both
// tables, so the rows inserted here would be lost.
TEST_F(RepairTest, RepairVQTDB_Repaired_NeverRunsAgain) {
  Worker().RepairVQTDB();
  Exec("INSERT INTO SYJKBXMXB_WJR VALUES (1, 'S', 'N', '202401', 'B', '2024-01-01', '2024-12-31', 1, 1, 1, "
       "'2024-01-01', NULL);"
       "INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX) VALUES (1, 'L', 'x')");
  Worker().RepairVQTDB();
  EXPECT_EQ(Column("SELECT count(*) FROM SYJKBXMXB_WJR"), "1");
  EXPECT_EQ(Column("SELECT count(*) FROM PZB_NEW"), "1");
}

TEST_F(RepairTest, RepairVQTDB_PZB_NEWPresent_LeavesTheRestUntouched) {
  // One column is enough: the table's name alone counts as the mark, whatever its shape.
  Exec("CREATE TABLE PZB_NEW (KJYWRID INT)");
  const std::string before = Snapshot();
  Worker().RepairVQTDB();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(HasColumn("KJYWRXXB", "SFSSGS"));
}

TEST_F(RepairTest, RepairVQTDB_ColumnsAlreadyThere_AddsOnlyTheMissingOnes) {
  // SQLite refuses to add a column that already exists, and one refused statement would fail the
  // whole batch. The repair must therefore look at each column separately.
  Exec("ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0; ALTER TABLE SCJY_WSJK ADD YBLSH VARCHAR(40) DEFAULT ''");
  Worker().RepairVQTDB();
  EXPECT_TRUE(db->TableExists("PZB_NEW"));
  EXPECT_TRUE(HasColumn("KJYWRXXB", "REGISTETIME"));
  EXPECT_EQ(Column("SELECT KJYWRBM || SFSSGS FROM KJYWRXXB ORDER BY KJYWRBM"), "A1,B0,C0");
}

TEST_F(RepairTest, RepairVQTDB_FailingHalfWay_LeavesTheDatabaseAsItWasAndRetriesLater) {
  // The last statement needs FGZXJB: without it the batch fails after the table copy.
  Exec("ALTER TABLE FGZXJB RENAME TO FGZXJB_AWAY");
  const std::string before = Snapshot();
  Worker().RepairVQTDB();
  // Schema changes roll back along with the data in SQLite. PZB_NEW disappears too, so the mark is
  // missing and the next run tries again.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(db->TableExists("ZDGXHL_MXB_OLD"));
  EXPECT_FALSE(HasColumn("KJYWRXXB", "SFSSGS"));
  EXPECT_FALSE(db->InTransaction());
  const std::vector<std::string> logged = debugger().Texts(Kind::kLog);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("TDKDJManager.RepairVQTDB 执行数据库语句失败：DROP TABLE if EXISTS SYJKBXMXB_WJR;", 0), 0u);
  EXPECT_EQ(errorInfo->GetErrorCode(), 0) << "the repair only logs";

  Exec("ALTER TABLE FGZXJB_AWAY RENAME TO FGZXJB");
  Worker().RepairVQTDB();
  EXPECT_TRUE(db->TableExists("PZB_NEW"));
  EXPECT_EQ(Column("SELECT KJYWRBM || SFSSGS FROM KJYWRXXB ORDER BY KJYWRBM"), "A1,B0,C0");
}

TEST_F(RepairTest, RepairVQTDB_InsideTheCallersTransaction_IsUndoneAloneOnFailure) {
  Exec("ALTER TABLE FGZXJB RENAME TO FGZXJB_AWAY");
  // With a transaction already open, a full rollback would also discard the caller's row. A failed
  // repair may undo only its own statements and must leave the commit to the caller.
  db->BeginTrans();
  Exec("INSERT INTO CSB (CSLX, CSZ) VALUES ('MINE', 'kept')");
  Worker().RepairVQTDB();
  ASSERT_TRUE(db->InTransaction()) << "the caller's transaction stays open";
  db->Commit();
  EXPECT_EQ(Column("SELECT CSZ FROM CSB WHERE CSLX = 'MINE'"), "kept");
  EXPECT_FALSE(db->TableExists("PZB_NEW"));
  EXPECT_TRUE(db->TableExists("ZDGXHL_MXB"));
}

TEST_F(RepairTest, ExecuteDBUpgrade_FreshHome_RepairsOnce) {
  ASSERT_TRUE(Worker().ExecuteDBUpgrade()) << errorInfo->GetErrorMsg();
  EXPECT_TRUE(db->TableExists("PZB_NEW"));
  // A row that survives the second upgrade shows that the repair did not recreate the table.
  Exec("INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX) VALUES (1, 'L', 'x')");
  ASSERT_TRUE(Worker().ExecuteDBUpgrade());
  EXPECT_EQ(Column("SELECT count(*) FROM PZB_NEW"), "1");
}

// --- the periodic ANALYZE ---------------------------------------------------------------------

TEST_F(DBUpgradeTest, ExecuteDBUpgrade_LastAnalyze_RunsItOnlyWhenMoreThan30DaysAgo) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: no setting
    TDateTime now;
    bool runs;
  };
  const TDateTime march1 = vv::EncodeDate(2024, 3, 1);
  // The stored date stands for midnight. March 1 plus 29.9 is March 30, 21:36, and plus 30.0 is
  // March 31, 00:00, both still too early; one second more (1/86400 of a day) is enough. A missing
  // setting, "0" and text that is no date all lead to a run.
  const Case cases[] = {
      {"never analysed", nullptr, march1 + 0.5, true},
      {"\"0\"", "0", march1 + 0.5, true},
      {"29 days", "2024-03-01", march1 + 29.9, false},
      {"exactly 30.0 days", "2024-03-01", march1 + 30.0, false},
      {"just past 30 days", "2024-03-01", march1 + 30.0 + 1.0 / 86400, true},
      {"no date", "yesterday", march1, true},
  };
  for (const Case& c : cases) {
    // ANALYZE creates sqlite_stat1, so after this drop its presence shows whether the current case
    // ran it.
    Exec("DROP TABLE IF EXISTS sqlite_stat1");
    if (c.stored)
      global().userConfig->WriteString("SysConfig", "LastFXTime", c.stored);
    else
      home->Settings()->User().DeleteKey("SysConfig", "LastFXTime");
    clock.now = c.now;

    ASSERT_TRUE(Worker().ExecuteDBUpgrade()) << c.name;
    EXPECT_EQ(db->TableExists("sqlite_stat1"), c.runs) << c.name;
    // A run stores the current date without the time, otherwise the setting stays as it was. The
    // null of the first case never becomes a string, because that case runs.
    EXPECT_EQ(LastFXTime(), c.runs ? vv::FormatDateTime("yyyy-mm-dd", c.now) : std::string(c.stored)) << c.name;
  }
}

// --- through the manager, with the scripts the sample host ships ---------------------------

namespace sample {

class ManagerUpgradeTest : public vvtest::DKDJManagerTest {
 protected:
  // The scripts are enciphered with the key the host holds now, so a test that changes the key
  // afterwards makes them unreadable.
  void SetUp() override {
    DKDJManagerTest::SetUp();
    global().subAppInfo->version = "2.2.0";
    std::string error;
    ASSERT_TRUE(vvhost::InstallSampleUpgradeScripts(global().subAppInfo->GetUpgradeDir(), global().fileKey,
                                                    global().baseFuncs->GetTempDir(), error))
        << error;
  }
  bool IndexExists(const std::string& name) {
    return Rows("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'") == 1;
  }
};

TEST_F(ManagerUpgradeTest, ExecuteDBUpgrade_FreshHome_RunsTheShippedScriptsAndRepairs) {
  ASSERT_TRUE(manager->ExecuteDBUpgrade()) << ErrorMsg();
  for (const char* index : {"SBZB_SDYF", "SCJY_WSJK_KJYWRID", "FGZXJB_NSRID", "nsrjcxxbdb_nsrid"})
    EXPECT_TRUE(IndexExists(index)) << index;
  EXPECT_EQ(Rows("SELECT 1 FROM CSB WHERE CSLX = 'VERSION' AND CSZ = '2.2.0'"), 1);
  EXPECT_TRUE(db().TableExists("PZB_NEW"));
  EXPECT_EQ(ErrorMsg(), vv::kVersionRowsMsg) << "a fresh database has no version yet";

  // Run again: the stored version is current, so only the main script runs.
  global().baseFuncs->ClearCalls();
  // The first run succeeded but left the message about the missing version in the record. Without
  // this the check for code 0 below would see that old error.
  manager->GetErrorInfo()->Clear();
  ASSERT_TRUE(manager->ExecuteDBUpgrade()) << ErrorMsg();
  EXPECT_EQ(global().baseFuncs->Count("DecryptFile"), 1);
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(ManagerUpgradeTest, ExecuteDBUpgrade_ScriptUnderAnotherKey_FailsWithTheReason) {
  // The fresh home has no version, so the low script is the first to be deciphered and the one
  // named in the reason.
  global().fileKey = "not the home's key";
  EXPECT_FALSE(manager->ExecuteDBUpgrade());
  EXPECT_EQ(ErrorCode(), vv::kErrBusiness);
  EXPECT_EQ(ErrorMsg(), global().subAppInfo->GetUpgradeDir() + vv::kLowVersionScriptName + "解密失败");
  EXPECT_FALSE(db().TableExists("PZB_NEW"));
}

}  // namespace sample

}  // namespace
