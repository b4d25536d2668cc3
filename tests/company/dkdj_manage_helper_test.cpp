// The company record store on a real SQLite file through the host's database:
// the joined load with its NULL and missing columns, the four ways a save meets
// the stored companies, the code changes that carry the vice rows along, the
// registration time, the one transaction of a save, and every field of the
// table saved and loaded back.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "company/dkdj_manage_helper.h"
#include "frame/text/dates.h"
#include "hostapp/database.h"
#include "tests/common/fixed_clock.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;
using vv::IKjywrInfo;

// What the library's own repair adds to KJYWRXXB, as it adds it.
constexpr const char* kRepairColumns =
    "ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0; ALTER TABLE KJYWRXXB ADD REGISTETIME DATETIME";
// The text form of the instant clock_ is fixed at. The seeds use 2020 times, so finding this text
// in a row means the save stamped it, and not finding it means the stored time was kept.
constexpr const char* kStamp = "2024-06-01 09:30:00";
// How a date-time property with the value 0 reads as text: day zero of TDateTime is 1899-12-30.
constexpr const char* kZeroDateTime = "1899-12-30 00:00:00";

// Company A1 (DJXH D100) registered twice, as registrations 1 and 2.
constexpr const char* kTwoRegistrations =
    "INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, DJXH, YXBZ, REGISTETIME)"
    " VALUES(1, 'A1', '甲', 'D100', 1, '2020-01-01 00:00:00');"
    "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) VALUES(1, 'A1', 1), (2, 'A1', 1)";

// Each test gets a fresh database file with the repair columns added, and a record store that
// takes its company list from the member all. A test that saves must call Load() after seeding,
// because the store matches a save against that list and not against rows added since.
class DKDJManageHelperTest : public vvtest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The assertion on the next line stops the setup if the open failed, before Exec runs a
    // statement on a null database.
    db_ = OpenDb("data.db");
    ASSERT_TRUE(db_);
    Exec(kRepairColumns);
    // The source captures the fixture and returns what all holds when it is called, so a list
    // replaced by a later Load() reaches the store without building it anew.
    helper = vv::Make<vv::TDKDJManageHelper>([this] { return all; });
  }
  // The store goes first because its list source points into this fixture, then the list, both
  // while the base fixture is still up.
  void TearDown() override {
    helper = nullptr;
    all = nullptr;
    FrameTest::TearDown();
  }

  vvhost::GlobalAccess& global() { return host().Global(); }
  // A database file of the test folder, made with the base schema, as the host's.
  ComPtr<vvhost::Database> OpenDb(const std::string& name) {
    std::string error;
    ComPtr<vvhost::Database> db = vvhost::Database::Open(dir_.File(name), error);
    // EXPECT and not ASSERT, since gtest's fatal assertions need a function returning void; a
    // caller has to check the pointer itself.
    EXPECT_TRUE(db) << error;
    // Exec and Rows follow this global database, so they move to the new file at once. The member
    // db_ is set only in SetUp and still means data.db after a second OpenDb.
    global().db = db;
    return db;
  }
  void Exec(const std::string& sql) {
    ComPtr<vv::IDBCommand> cmd = global().db->NewCommand(nullptr);
    // A failed assertion here leaves only Exec; the calling test records the failure and runs on.
    ASSERT_TRUE(cmd->ExecSQL(sql)) << cmd->GetLastError();
  }
  // Every row of the query, columns joined by ":", rows by "|"; NULL as "<NULL>".
  std::string Rows(const std::string& sql) {
    ComPtr<vv::IDBQuery> q = global().db->NewQuery(nullptr);
    // The error comes back as text, so a broken query shows its reason in the failed comparison
    // instead of looking like an empty result.
    if (!q->OpenSQL(sql)) return "<failed: " + q->GetLastError() + ">";
    std::string text;
    for (; !q->Eof(); q->Next()) {
      if (!text.empty()) text += "|";
      ComPtr<vv::IDBFields> f = q->GetFields();
      // The column count is taken from the query's text, so the queries given to Rows must keep to
      // what ColumnCount can read.
      for (int c = 0, n = ColumnCount(sql); c < n; ++c) {
        if (c) text += ":";
        ComPtr<vv::IDBValue> v = f->Get(c);
        text += v->IsNull() ? "<NULL>" : v->AsString();
      }
    }
    return text;
  }
  // Ordered by code to make the text comparable: after kTwoRegistrations it is
  // "A1:1:甲:D100:1:2020-01-01 00:00:00".
  std::string MainRows() {
    return Rows("SELECT KJYWRBM, KJYWRID, KJYWRMC, DJXH, YXBZ, REGISTETIME FROM KJYWRXXB ORDER BY KJYWRBM");
  }
  // Ordered by registration id; after kTwoRegistrations it is "1:A1:1|2:A1:1", one company with
  // two registrations.
  std::string ViceRows() { return Rows("SELECT KJYWRID, KJYWRBM, YXBZ FROM KJYWRXXBMFB ORDER BY KJYWRID"); }

  // The cached list the store matches saves against, loaded by the store itself.
  void Load() { ASSERT_TRUE(helper->LoadCompanies(all)) << ErrorMsg(); }
  ComPtr<IKjywrInfo> Loaded(int id) {
    // Both a list not loaded yet and an id not in it end as -1 or below, so callers get null for
    // either.
    const int i = all ? all->IndexOfID(id) : -1;
    return i < 0 ? nullptr : all->Get(i);
  }
  // A record to save: a copy of the loaded registration of that id (as the
  // company manager saves), else a new record; then the given fields.
  ComPtr<IKjywrInfo> Record(int id, const std::string& code, const std::string& name, const std::string& djxh = "",
                            bool valid = true) {
    ComPtr<IKjywrInfo> info = global().NewKjywrInfo();
    // Copying first carries over what the parameters don't set, above all REGISTETIME. Record(2,
    // "A1", "甲改", "D100") thus holds the stored 2020 time, which an update then writes back
    // unchanged.
    if (ComPtr<IKjywrInfo> stored = Loaded(id)) info->AssignProps(stored.get());
    info->SetKJYWRID(id);
    info->SetKJYWRBM(code);
    info->SetKJYWRMC(name);
    // Set even when the argument is left out, so the default empties a DJXH copied from the stored
    // record. A test that needs the match on DJXH has to pass it.
    info->SetDJXH(djxh);
    info->SetValid(valid);
    return info;
  }

  int ErrorCode() { return helper->GetErrorInfo()->GetErrorCode(); }
  std::string ErrorMsg() { return helper->GetErrorInfo()->GetErrorMsg(); }
  // Counts lines, not occurrences: a line holding the part twice adds one. Both log kinds are
  // searched, so a test needn't know which of them a message uses.
  int LogCount(const std::string& part) {
    int n = 0;
    for (auto kind : {vvhost::Debugger::Kind::kLog, vvhost::Debugger::Kind::kLogW})
      for (const std::string& l : debugger().Texts(kind)) n += l.find(part) != std::string::npos;
    return n;
  }

  // Declared before the database, the list and the store, and so destroyed after them: members go
  // in reverse order of declaration.
  vvtest::TempDir dir_;
  // Must name the same moment as kStamp; change the two together.
  vvtest::FixedClock clock_{vv::EncodeDate(2024, 6, 1) + vv::EncodeTime(9, 30, 0)};
  ComPtr<vvhost::Database> db_;
  // Null until the first Load(), which hands it to the store by reference and gets the new list
  // back in it.
  ComPtr<vv::IKjywrInfos> all;
  ComPtr<vv::TDKDJManageHelper> helper;

 private:
  // The columns of a select list that holds no comma inside an expression.
  static int ColumnCount(const std::string& sql) {
    // Needs an upper-case " FROM " with a space on both sides. "SELECT KJYWRID, KJYWRBM, YXBZ FROM
    // ..." has two commas before it, giving 3; commas after it, as between two table names, are
    // not counted.
    const size_t from = sql.find(" FROM ");
    int n = 1;
    for (size_t i = 0; i < from; ++i) n += sql[i] == ',';
    return n;
  }
};

// --- the field table and its statements -------------------------------------------

// The field table's rows, written out here apart from the table the store is
// built from: a column dropped, moved, renamed or given another property or kind
// fails the test of the table.
struct FieldRow {
  // The database column. It often equals the property name but need not: NSRSBH is held in SWDJZH,
  // GXSJ in HDXXTime.
  const char* field;
  const char* prop;
  // Decides which statements carry the column: a field of both tables is written to the main row
  // and to the registration's vice row.
  uint8_t tableKind;
  // How the value is bound. In the statement test below, the bare values arrive as integers and
  // the text values as strings.
  uint8_t valueType;
};
// 54 rows: 4 fields in both tables, 46 in the main table only and 4 in the vice table only. The
// order counts too, since the generated statements list their columns in it. Adding a field also
// changes the sizes 50 and 51 and the index 54 in the tests below.
const FieldRow kFieldRows[] = {
    {"KJYWRID", "KJYWRID", vv::kBothTables, vv::kBareValue},
    {"KJYWRBM", "KJYWRBM", vv::kBothTables, vv::kTextValue},
    {"SBMS", "SBMS", vv::kBothTables, vv::kBareValue},
    {"YXBZ", "YXBZ", vv::kBothTables, vv::kBareValue},
    {"KJYWRMC", "KJYWRMC", vv::kMainTable, vv::kTextValue},
    {"DZBSZH", "DZBSZH", vv::kMainTable, vv::kTextValue},
    {"NSRSBH", "SWDJZH", vv::kMainTable, vv::kTextValue},
    {"ZGSWJG", "ZGSWJG", vv::kMainTable, vv::kTextValue},
    {"ZGSWJGMC", "ZGSWJGMC", vv::kMainTable, vv::kTextValue},
    {"DJXH", "DJXH", vv::kMainTable, vv::kTextValue},
    {"XJHZBZ", "XJHZBZ", vv::kMainTable, vv::kTextValue},
    {"DZ", "LXDZ", vv::kMainTable, vv::kTextValue},
    {"DH", "LXDH", vv::kMainTable, vv::kTextValue},
    {"YZBM", "YZBM", vv::kMainTable, vv::kTextValue},
    {"DZXX", "DZXX", vv::kMainTable, vv::kTextValue},
    {"CWFZR", "CWFZR", vv::kMainTable, vv::kTextValue},
    {"FRDB", "FRDB", vv::kMainTable, vv::kTextValue},
    {"HY", "HYDM", vv::kMainTable, vv::kTextValue},
    {"HYMC", "HYMC", vv::kMainTable, vv::kTextValue},
    {"DJZCLX", "JJLX", vv::kMainTable, vv::kTextValue},
    {"JJLXMC", "JJLXMC", vv::kMainTable, vv::kTextValue},
    {"GSGBZE", "GSGBZE", vv::kMainTable, vv::kAmountValue},
    {"BSRXM", "BSRXM", vv::kMainTable, vv::kTextValue},
    {"SFTDHY", "SFTDHY", vv::kMainTable, vv::kFlagValue},
    {"XSJGDM", "XSJGDM", vv::kMainTable, vv::kTextValue},
    {"DWLSGX_DM", "DWLSGX_DM", vv::kMainTable, vv::kTextValue},
    {"ZGSWSKFJ_DM", "ZGSWSKFJ_DM", vv::kMainTable, vv::kTextValue},
    {"SSGLY_DM", "SSGLY_DM", vv::kMainTable, vv::kTextValue},
    {"NJBABZ", "NJBABZ", vv::kMainTable, vv::kBareValue},
    {"NJLQBABZ", "NJLQBABZ", vv::kMainTable, vv::kBareValue},
    {"GXBZ", "GXBZ", vv::kMainTable, vv::kBareValue},
    {"DLB_LXR", "LXR", vv::kMainTable, vv::kTextValue},
    {"DLB_QQ", "QQHM", vv::kMainTable, vv::kTextValue},
    {"DLB_DLFWDQSJ", "DLFWDQSJ", vv::kMainTable, vv::kTextValue},
    {"SFZDGS", "SFZDGS", vv::kMainTable, vv::kBareValue},
    {"DJXHGHBZ", "DJXHGHBZ", vv::kMainTable, vv::kBareValue},
    {"FBMSBBABZ", "FBMSBBABZ", vv::kMainTable, vv::kBareValue},
    {"KJYWRBM_OLD", "KJYWRBM_OLD", vv::kMainTable, vv::kTextValue},
    {"SWGLM", "SWGLM", vv::kMainTable, vv::kTextValue},
    {"SFTFDW", "SFTFDW", vv::kMainTable, vv::kBareValue},
    {"ZGSWSKFJ_MC", "ZGSWSKFJ_MC", vv::kMainTable, vv::kTextValue},
    {"KZZTDJLX_DM", "KZZTDJLX_DM", vv::kMainTable, vv::kTextValue},
    {"KZZTDJLX_MC", "KZZTDJLX_MC", vv::kMainTable, vv::kTextValue},
    {"DJRQ", "DJRQ", vv::kMainTable, vv::kTextValue},
    {"JDXZDM", "JDXZDM", vv::kMainTable, vv::kTextValue},
    {"YHM", "YHM", vv::kMainTable, vv::kTextValue},
    {"ZCLY", "ZCLY", vv::kMainTable, vv::kTextValue},
    {"GXSJ", "HDXXTime", vv::kMainTable, vv::kTextValue},
    {"SFSSGS", "SFSS", vv::kMainTable, vv::kBareValue},
    {"REGISTETIME", "REGISTETIME", vv::kMainTable, vv::kTextValue},
    {"FBMSBSFQY", "FBMSBSFQY", vv::kViceTable, vv::kBareValue},
    {"BMBH", "BMBH", vv::kViceTable, vv::kTextValue},
    {"BMMC", "BMMC", vv::kViceTable, vv::kTextValue},
    {"BZ", "BZ", vv::kViceTable, vv::kTextValue},
};

TEST_F(DKDJManageHelperTest, FieldTable_BuiltInTableOrder) {
  // Fatal, because the loop indexes kFieldRows by the store's count and a longer table would read
  // past the array.
  ASSERT_EQ(helper->FFields->GetCount(), static_cast<int>(std::size(kFieldRows)));
  for (int i = 0; i < helper->FFields->GetCount(); ++i) {
    const FieldRow& row = kFieldRows[i];
    ComPtr<vv::IFieldItem> item = helper->FFields->GetFieldItem(i);
    SCOPED_TRACE(row.field);
    EXPECT_EQ(item->GetFieldName(), row.field);
    EXPECT_EQ(item->GetPropName(), row.prop);
    EXPECT_EQ(item->GetTableKind(), row.tableKind);
    EXPECT_EQ(item->GetValueType(), row.valueType);
  }
  // One past the last row: an index out of range gives null. It has to move when the table grows.
  EXPECT_FALSE(helper->FFields->GetFieldItem(54));
}

TEST_F(DKDJManageHelperTest, MakeSQL_ColumnsFromTheTableValuesBound) {
  ComPtr<IKjywrInfo> info = Record(3, "A001", "甲");
  // The same id but another code, so the test can tell which record the key of the main update is
  // taken from.
  ComPtr<IKjywrInfo> old = Record(3, "B002", "乙");
  // The bound values as name=value, "#" marking an integer.
  auto values = [](const vv::TSQLStatement& s) {
    std::string text;
    for (const auto& v : s.values) {
      text += v.name + "=";
      // std::get throws when the variant holds another type, so a value whose declared type and
      // content disagree fails the test here instead of printing as something plausible.
      if (v.dataType == vv::kDBTypeInteger) text += "#" + std::to_string(std::get<int64_t>(v.value));
      else text += std::get<std::string>(v.value);
      // The space follows the last value as well, hence the blank at the end of the expected text.
      text += " ";
    }
    return text;
  };
  vv::TSQLStatement sql;
  // The vice row is found by KJYWRID, which is also one of the columns set. One parameter serves
  // both places, so the 8 columns need 8 values and no extra key.
  ASSERT_TRUE(helper->MakeSQL(info.get(), old.get(), false, vv::kViceTable, sql));
  EXPECT_EQ(sql.text,
            "UPDATE KJYWRXXBMFB SET KJYWRID = :KJYWRID, KJYWRBM = :KJYWRBM, SBMS = :SBMS, YXBZ = :YXBZ, "
            "FBMSBSFQY = :FBMSBSFQY, BMBH = :BMBH, BMMC = :BMMC, BZ = :BZ WHERE KJYWRID = :KJYWRID");
  EXPECT_EQ(values(sql), "KJYWRID=#3 KJYWRBM=A001 SBMS=#0 YXBZ=#1 FBMSBSFQY=#0 BMBH= BMMC= BZ= ");

  ASSERT_TRUE(helper->MakeSQL(info.get(), old.get(), false, vv::kMainTable, sql));
  // rfind with position 0 can match only at the start, so this is a "begins with" check.
  EXPECT_EQ(sql.text.rfind("UPDATE KJYWRXXB SET KJYWRID = :KJYWRID, KJYWRBM = :KJYWRBM, SBMS = :SBMS, ", 0), 0u);
  EXPECT_NE(sql.text.find(", GXSJ = :GXSJ, SFSSGS = :SFSSGS, REGISTETIME = :REGISTETIME WHERE KJYWRBM = :KEY_KJYWRBM"),
            std::string::npos);
  // 50 main-table columns (4 shared and 46 of its own) and the key. The key needs its own
  // parameter because KJYWRBM may be changing: SET writes A001 while WHERE must still find B002.
  ASSERT_EQ(sql.values.size(), 51u);
  EXPECT_EQ(sql.values.back().name, "KEY_KJYWRBM");
  EXPECT_EQ(std::get<std::string>(sql.values.back().value), "B002");

  // An insert has no row to find, so it needs no old record and binds just the 50 columns.
  ASSERT_TRUE(helper->MakeSQL(info.get(), nullptr, true, vv::kMainTable, sql));
  EXPECT_EQ(sql.text.rfind("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, SBMS, YXBZ, KJYWRMC, ", 0), 0u);
  EXPECT_NE(sql.text.find("REGISTETIME) VALUES(:KJYWRID, :KJYWRBM, "), std::string::npos);
  EXPECT_EQ(sql.values.size(), 50u);
}

// --- saving: the four cases, code changes and the registration time -----------------

TEST_F(DKDJManageHelperTest, SaveCompany_MatchOnIdCodeAndDJXH_InsertsOrUpdatesEachTable) {
  struct Case {
    const char* name;
    // SQL that fills the emptied tables before the list is loaded.
    const char* seed;
    int id;
    const char* code;
    const char* companyName;
    const char* djxh;
    bool valid;
    const char* mainRows;  // KJYWRBM:KJYWRID:KJYWRMC:DJXH:YXBZ:REGISTETIME
    const char* viceRows;  // KJYWRID:KJYWRBM:YXBZ
  };
  // The vice row is matched by id, the main row by the id's company, the code, or DJXH without
  // regard to case. Id 3 with DJXH "d100" finds D100: A1 becomes D4 in the main row and in vice
  // rows 1 and 2, and vice row 3 is inserted. The time is stamped when the registration's own vice
  // row is new or was not valid before. In the last case that row was already valid, so the
  // filled-in main row gets an empty time, stored as empty text and not as NULL.
  const Case cases[] = {
      {"new id, new code: both rows inserted and stamped", kTwoRegistrations, 3, "B2", "乙", "", true,
       "A1:1:甲:D100:1:2020-01-01 00:00:00|B2:3:乙::1:2024-06-01 09:30:00", "1:A1:1|2:A1:1|3:B2:1"},
      {"new id, known code: main row updated, vice row inserted, stamped", kTwoRegistrations, 3, "A1", "甲新", "",
       true, "A1:3:甲新::1:2024-06-01 09:30:00", "1:A1:1|2:A1:1|3:A1:1"},
      {"known id, new code: the old main row and all its vice rows take the new code", kTwoRegistrations, 1, "C3",
       "甲", "D100", true, "C3:1:甲:D100:1:2020-01-01 00:00:00", "1:C3:1|2:C3:1"},
      {"known id, known code: both rows updated, time kept", kTwoRegistrations, 2, "A1", "甲改", "D100", true,
       "A1:2:甲改:D100:1:2020-01-01 00:00:00", "1:A1:1|2:A1:1"},
      {"new id, DJXH in other case: the main row takes the new code, its vice rows follow", kTwoRegistrations, 3,
       "D4", "丁", "d100", true, "D4:3:丁:d100:1:2024-06-01 09:30:00", "1:D4:1|2:D4:1|3:D4:1"},
      {"unregistration: time kept", kTwoRegistrations, 1, "A1", "甲", "D100", false,
       "A1:1:甲:D100:0:2020-01-01 00:00:00", "1:A1:0|2:A1:1"},
      {"an unregistered registration taken up again: stamped anew",
       "INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, YXBZ, REGISTETIME) VALUES(1, 'A1', '甲', 0, "
       "'2020-01-01 00:00:00'); INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) VALUES(1, 'A1', 0)",
       1, "A1", "甲", "", true, "A1:1:甲::1:2024-06-01 09:30:00", "1:A1:1"},
      {"another registration of the code unregistered: this one's time kept",
       "INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, YXBZ, REGISTETIME) VALUES(1, 'A1', '甲', 1, "
       "'2020-01-01 00:00:00'); INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) VALUES(1, 'A1', 0), (2, 'A1', 1)",
       2, "A1", "甲", "", true, "A1:2:甲::1:2020-01-01 00:00:00", "1:A1:0|2:A1:1"},
      {"a registration without a main row: the main row is filled in",
       "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) VALUES(1, 'A1', 1)", 1, "A1", "甲", "", true,
       "A1:1:甲::1:", "1:A1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database and reuse the ids 1 and 2, so each starts from empty tables.
    Exec("DELETE FROM KJYWRXXB; DELETE FROM KJYWRXXBMFB");
    Exec(c.seed);
    // After the seed and before Record: the store matches against this list, and Record copies the
    // stored registration from it.
    Load();
    ComPtr<IKjywrInfo> info = Record(c.id, c.code, c.companyName, c.djxh, c.valid);
    EXPECT_TRUE(helper->SaveCompany(info.get())) << ErrorMsg();
    EXPECT_EQ(MainRows(), c.mainRows);
    EXPECT_EQ(ViceRows(), c.viceRows);
    // The record carries the time its row got.
    const std::string mainRows = c.mainRows;
    // Compares two yes-or-no answers: the record must hold the stamp exactly when the expected
    // main row does. This also catches a stamp written to the row but not handed back to the
    // caller's record.
    EXPECT_EQ(info->GetPropTextByName("REGISTETIME") == kStamp, mainRows.find(kStamp) != std::string::npos);
  }
}

TEST_F(DKDJManageHelperTest, SaveCompany_BadRecordOrNoCompanyList_FailsAndWritesNothing) {
  Exec(kTwoRegistrations);
  Load();
  const std::string mainBefore = MainRows(), viceBefore = ViceRows();
  struct Case {
    const char* name;
    // A function, so that each record is built when its case runs, after the list is loaded.
    std::function<ComPtr<IKjywrInfo>()> record;
    bool withList;
    int code;
    const char* message;
    const char* log;
  };
  // The first three cases give the user one general message with code 1 and put the actual reason
  // in the log alone. A missing list is reported under another code, with the same text for both.
  const Case cases[] = {
      {"no record", [] { return ComPtr<IKjywrInfo>(); }, true, 1, "保存扣缴义务人信息失败，请联系服务提供商。",
       "TDKDJManageHelper.SaveCompany 参数异常，提示：保存扣缴义务人信息失败，请联系服务提供商。"},
      {"empty code", [&] { return Record(3, "", "乙"); }, true, 1, "保存扣缴义务人信息失败，请联系服务提供商。",
       "TDKDJManageHelper.SaveCompany 参数异常，提示：保存扣缴义务人信息失败，请联系服务提供商。"},
      {"no id", [&] { return Record(-1, "B2", "乙"); }, true, 1, "保存扣缴义务人信息失败，请联系服务提供商。",
       "TDKDJManageHelper.SaveCompany 扣缴义务人ID为-1，提示：保存扣缴义务人信息失败，请联系服务提供商。"},
      {"no company list to match against", [&] { return Record(3, "B2", "乙"); }, false, 1000001,
       "[TDKDJManageHelper.SaveCompany]未能取得本地企业列表。", "[TDKDJManageHelper.SaveCompany]未能取得本地企业列表。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the lines of earlier cases, as several of them log the same text and the count below
    // must be 1 for this case alone.
    debugger().ClearLines();
    // A store built with an empty source has no list to match against; it still writes to the same
    // database, so the row checks below hold for it too.
    ComPtr<vv::TDKDJManageHelper> store =
        c.withList ? helper : vv::Make<vv::TDKDJManageHelper>(vv::CompanyListSource());
    ComPtr<IKjywrInfo> info = c.record();
    // For the first case this passes a null pointer, which the store must turn into an error.
    EXPECT_FALSE(store->SaveCompany(info.get()));
    EXPECT_EQ(store->GetErrorInfo()->GetErrorCode(), c.code);
    EXPECT_EQ(store->GetErrorInfo()->GetErrorMsg(), c.message);
    EXPECT_EQ(LogCount(c.log), 1);
    // The first case has no record to look at. The others must not have been stamped, since
    // nothing was saved.
    if (info) {
      EXPECT_EQ(info->GetPropTextByName("REGISTETIME"), "");
    }
    EXPECT_EQ(MainRows(), mainBefore);
    EXPECT_EQ(ViceRows(), viceBefore);
  }
}

TEST_F(DKDJManageHelperTest, SaveCompany_ViceStatementFails_MainChangeRolledBack) {
  Exec(kTwoRegistrations);
  Load();
  const std::string mainBefore = MainRows(), viceBefore = ViceRows();
  // Updates and inserts are both refused, so the save fails at whichever vice statement it reaches
  // first. RAISE(ABORT) undoes only the statement that fired the trigger and leaves the
  // transaction open with its earlier changes, so the main row can return to its old state only if
  // the store rolls back.
  Exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON KJYWRXXBMFB BEGIN SELECT RAISE(ABORT, 'vice refused'); END;"
       "CREATE TRIGGER refuse_insert BEFORE INSERT ON KJYWRXXBMFB BEGIN SELECT RAISE(ABORT, 'vice refused'); END");
  struct Case {
    const char* name;
    int id;
    const char* code;
  };
  const Case cases[] = {{"a tax-number change", 1, "C3"}, {"a new company", 3, "B2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debugger().ClearLines();
    ComPtr<IKjywrInfo> info = Record(c.id, c.code, "甲", "D100");
    // Differs per case: the copied 2020 time for id 1, a new record's own value for id 3. Both
    // must survive the failed save, so a stamp may not stay in a record whose row was not written.
    const std::string timeBefore = info->GetPropTextByName("REGISTETIME");
    EXPECT_FALSE(helper->SaveCompany(info.get()));
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorMsg(), "保存扣缴义务人信息失败。");
    // The failing statement is logged once together with the database's own message, while the
    // caller sees just the general text.
    EXPECT_EQ(LogCount("TDKDJManageHelper.SaveCompany 执行SQL："), 1);
    EXPECT_EQ(LogCount("KJYWRXXBMFB"), 1);
    EXPECT_EQ(LogCount("vice refused，提示：保存扣缴义务人信息失败。"), 1);
    EXPECT_EQ(MainRows(), mainBefore);
    EXPECT_EQ(ViceRows(), viceBefore);
    EXPECT_EQ(info->GetPropTextByName("REGISTETIME"), timeBefore);
    // A transaction left open would swallow whatever the next save or the caller does on this
    // connection.
    EXPECT_FALSE(db_->InTransaction());
  }
}

TEST_F(DKDJManageHelperTest, SaveCompany_FailsInsideCallersTransaction_UndoesOnlyItsOwnWork) {
  Exec(kTwoRegistrations);
  Load();
  Exec("CREATE TRIGGER refuse BEFORE UPDATE ON KJYWRXXBMFB BEGIN SELECT RAISE(ABORT, 'vice refused'); END");
  // The caller's transaction is on the same connection the store uses. The store may therefore
  // neither commit it nor roll all of it back when its own save fails.
  db_->BeginTrans();
  // Work of the caller done before the save; it tells a full rollback from a partial one.
  Exec("INSERT INTO CSB(CSLX, CSZ) VALUES('CALLER', 'kept')");
  // The temporary record lives to the end of the full expression, so the raw pointer is valid
  // throughout the call.
  EXPECT_FALSE(helper->SaveCompany(Record(1, "C3", "甲", "D100").get()));
  EXPECT_TRUE(db_->InTransaction());
  // Committing makes permanent what is left in the transaction: the caller's row, but not the
  // change from A1 to C3.
  db_->Commit();
  EXPECT_EQ(Rows("SELECT CSZ FROM CSB WHERE CSLX = 'CALLER'"), "kept");
  EXPECT_EQ(Rows("SELECT KJYWRBM FROM KJYWRXXB"), "A1");
}

TEST_F(DKDJManageHelperTest, SaveCompany_QuoteAndSemicolonInTexts_StoredAsGiven) {
  // The tables are empty here, but the call is still needed: an empty list lets a save proceed, no
  // list makes it fail.
  Load();
  const std::string name = "甲'乙; DROP TABLE KJYWRXXB; --", note = "a';b";
  ComPtr<IKjywrInfo> info = Record(1, "Q'1", name);
  // BZ is a vice-table column and the name a main-table one, so the statements of both tables get
  // a text with a quote and a semicolon.
  info->SetPropTextByName("BZ", note);
  ASSERT_TRUE(helper->SaveCompany(info.get())) << ErrorMsg();
  // Reads the list again, so the checks below see what the database holds and not the record just
  // saved.
  Load();
  ComPtr<IKjywrInfo> loaded = Loaded(1);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetKJYWRBM(), "Q'1");
  EXPECT_EQ(loaded->GetKJYWRMC(), name);
  EXPECT_EQ(loaded->GetPropTextByName("BZ"), note);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM KJYWRXXB"), "1");
}

// Every field of the table, inserted and then updated with other values, reads back
// as it was saved; the columns of other names hold their properties.
TEST_F(DKDJManageHelperTest, SaveAndLoad_EveryField_RoundTrips) {
  Load();
  // Never saved; it is only asked for the data type of each property.
  ComPtr<IKjywrInfo> probe = global().NewKjywrInfo();
  // A value of the property's type, different per field and per pass.
  auto value = [&](size_t i, int pass) -> std::string {
    const vv::CompanyField& f = vv::kCompanyFields[i];
    const std::string prop = f.prop;
    // The same id in both passes makes the second an update. The code is not fixed, so that pass
    // also changes the company's code from 值0_KJYWRBM to 值1_KJYWRBM.
    if (prop == "KJYWRID") return "9";
    if (prop == "YXBZ") return "1";
    // The second time differs from the clock's on purpose: if an update stamped the row, kStamp
    // would come back instead.
    if (prop == "REGISTETIME") return pass == 0 ? kStamp : "2024-07-01 08:00:00";
    // The type numbers as used in these tests: 0 integer, 3 amount, 6 date-time, the rest text.
    switch (probe->GetPropDataTypeByName(prop)) {
      // Index 2 gives 102 and then 202. With fewer than 100 fields the passes cannot share a
      // value, so a column the update left out shows its old number.
      case 0: return std::to_string(100 * (pass + 1) + static_cast<int>(i));
      // Written with two decimals because amounts read back in that form.
      case 3: return pass == 0 ? "1234.56" : "7.50";
      case 6: return pass == 0 ? "2024-05-06 07:08:09" : "2024-05-07 10:11:12";
      // The field's name is part of the text, so two columns swapped in a statement or in the load
      // show up by name.
      default: return "值" + std::to_string(pass) + "_" + f.field;
    }
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "inserted" : "updated");
    ComPtr<IKjywrInfo> info = global().NewKjywrInfo();
    // Null in the first pass, when nothing is stored. The second starts from the stored
    // registration, as a caller editing a company would.
    if (ComPtr<IKjywrInfo> stored = Loaded(9)) info->AssignProps(stored.get());
    for (size_t i = 0; i < std::size(vv::kCompanyFields); ++i)
      info->SetPropTextByName(vv::kCompanyFields[i].prop, value(i, pass));
    ASSERT_TRUE(helper->SaveCompany(info.get())) << ErrorMsg();
    Load();
    ComPtr<IKjywrInfo> loaded = Loaded(9);
    ASSERT_TRUE(loaded);
    for (size_t i = 0; i < std::size(vv::kCompanyFields); ++i) {
      const vv::CompanyField& f = vv::kCompanyFields[i];
      // A new registration is stamped with the clock's time; an update keeps the record's.
      const std::string expected = f.prop == std::string("REGISTETIME") && pass == 0 ? kStamp : value(i, pass);
      EXPECT_EQ(loaded->GetPropTextByName(f.prop), expected) << f.field;
    }
  }
  // Asks the columns directly, since a wrong mapping used alike by save and load would pass the
  // round trip above. typeof shows that the numbers are stored as integers. The join has no
  // condition and gives one row only because each table holds one.
  EXPECT_EQ(Rows("SELECT NSRSBH, DZ, GXSJ, typeof(KJYWRXXB.SBMS), typeof(FBMSBSFQY) FROM KJYWRXXB, KJYWRXXBMFB"),
            "值1_NSRSBH:值1_DZ:2024-05-07 10:11:12:integer:integer");
}

// --- loading -------------------------------------------------------------------------

TEST_F(DKDJManageHelperTest, LoadCompanies_RegistrationsJoinedToTheirCompany) {
  Exec(kTwoRegistrations);
  // B2 has a main row and one registration, Z9 a registration and no main row. The empty BMBH
  // against 'X1' is what sets a company apart from a branch.
  Exec("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC) VALUES(4, 'B2', '乙');"
       "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS, YXBZ, BMBH) VALUES(4, 'B2', 0, 1, ''), (5, 'Z9', 1, 1, 'X1')");
  Load();
  // Four registrations from two main rows: the list has an entry per vice row, not per company.
  ASSERT_EQ(all->GetCount(), 4);
  struct Case {
    int id;
    const char* code;
    const char* name;   // from the main row
    const char* sbms;   // from the registration's row
    const char* flag;   // DJXHFlag: "Y" with a DJXH
    bool branch;
  };
  const Case cases[] = {
      {1, "A1", "甲", "0", "Y", false},
      {2, "A1", "甲", "0", "Y", false},  // the main row's KJYWRID is 1: the registration's own id is read
      {4, "B2", "乙", "0", "", false},
      {5, "Z9", "", "1", "", true},  // no main row: main properties at their NULL values, never id 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ComPtr<IKjywrInfo> info = Loaded(c.id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetKJYWRBM(), c.code);
    EXPECT_EQ(info->GetKJYWRMC(), c.name);
    EXPECT_EQ(info->GetPropTextByName("SBMS"), c.sbms);
    EXPECT_TRUE(info->IsValid());
    EXPECT_EQ(info->GetDJXHFlag(), c.flag);
    EXPECT_EQ(info->IsBranch(), c.branch);
  }
  // With no main row there is no GXSJ either, and the time reads as 0.
  EXPECT_EQ(Loaded(5)->GetHDXXTime(), 0.0);
}

// A NULL column gives "0" to integers, the zero date-time to dates and "" to
// texts and amounts, whatever the record held before.
TEST_F(DKDJManageHelperTest, FillCompanyByDBRecord_NullColumnOfEveryType_SetsItsNullValue) {
  // The main row gets no KJYWRID, while its code matches the vice row's, so the join still finds
  // it.
  Exec("INSERT INTO KJYWRXXB(KJYWRBM) VALUES('N1'); INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM) VALUES(7, 'N1')");
  std::string mainNulls, viceNulls;
  for (const vv::CompanyField& f : vv::kCompanyFields) {
    // The fields of both tables are set in the statement below instead. There both codes and the
    // vice row's KJYWRID keep their values, as the join and the registration's identity depend on
    // them.
    if (f.tableKind == vv::kBothTables) continue;
    std::string& list = f.tableKind == vv::kMainTable ? mainNulls : viceNulls;
    list += (list.empty() ? "" : ", ") + std::string(f.field) + " = NULL";
  }
  Exec("UPDATE KJYWRXXB SET KJYWRID = NULL, SBMS = NULL, YXBZ = NULL, " + mainNulls +
       "; UPDATE KJYWRXXBMFB SET SBMS = NULL, YXBZ = NULL, " + viceNulls);
  ComPtr<vv::IDBQuery> q = db_->NewQuery(nullptr);
  // The store's own load query, so the columns carry the names and order the row plan expects.
  ASSERT_TRUE(q->OpenSQL(vv::kLoadCompaniesSQL));
  ComPtr<vv::IDBFields> fields = q->GetFields();

  ComPtr<IKjywrInfo> info = global().NewKjywrInfo();
  std::set<int> typesSeen;
  for (const vv::CompanyField& f : vv::kCompanyFields) {
    // Every property first gets a value that is not its NULL value. Without this, a fill that
    // skipped NULL columns would pass on a new record.
    switch (info->GetPropDataTypeByName(f.prop)) {
      case 0: info->SetPropTextByName(f.prop, "5"); break;
      case 3: info->SetPropTextByName(f.prop, "5.25"); break;
      case 6: info->SetPropTextByName(f.prop, "2024-01-02 03:04:05"); break;
      default: info->SetPropTextByName(f.prop, "stale");
    }
  }
  // Built from the fields of this open query and used with the same ones; the fill takes both.
  vv::TCompanyRowPlan plan = helper->MakeRowPlan(fields.get());
  ASSERT_TRUE(helper->FillCompanyByDBRecord(info.get(), fields.get(), plan))
      << ErrorMsg();
  for (const vv::CompanyField& f : vv::kCompanyFields) {
    const std::string prop = f.prop;
    // These two are the only fields not set to NULL for this row.
    if (prop == "KJYWRID" || prop == "KJYWRBM") continue;
    const int type = info->GetPropDataTypeByName(prop);
    typesSeen.insert(type);
    const char* expected = type == 0 ? "0" : type == 3 ? "0.00" : type == 6 ? kZeroDateTime : "";
    EXPECT_EQ(info->GetPropTextByName(prop), expected) << prop << " of type " << type;
  }
  EXPECT_EQ(typesSeen, (std::set<int>{0, 1, 3, 6}));  // every type the record's stored properties have
  // The main row's KJYWRID is NULL, so 7 can have come from the vice row alone.
  EXPECT_EQ(info->GetKJYWRID(), 7);
}

// GXSJ carries the once-a-day update limit: a time that is NULL, empty (as older
// stores write it) or no date-time reads as not yet updated, and every company
// still loads; a readable one is the time it says.
TEST_F(DKDJManageHelperTest, LoadCompanies_GXSJThatIsNoDateTime_ReadsAsNotYetUpdated) {
  const vv::TDateTime kMay6 = vv::EncodeDate(2024, 5, 6) + vv::EncodeTime(7, 8, 9);
  const vv::TDateTime kJune1 = vv::EncodeDate(2024, 6, 1) + vv::EncodeTime(8, 0, 0);
  struct Case {
    const char* name;
    // Put into the statement as it stands, quotes included, so that NULL can be given as well as a
    // text.
    const char* gxsj;  // A1's stored time, as an SQL literal
    vv::TDateTime time;
  };
  // The last three are texts that are present but not readable as a date-time. Each must give 0
  // without failing the load or being taken for some other day.
  const Case cases[] = {
      {"a date-time", "'2024-05-06 07:08:09'", kMay6},
      {"NULL", "NULL", 0},
      {"empty, as older stores write it", "''", 0},
      {"blanks", "'  '", 0},
      {"digits only", "'20190301120000'", 0},
      {"a day no month has", "'2024-02-30 08:00:00'", 0},
  };
  Exec(kTwoRegistrations);
  Exec("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, GXSJ) VALUES(4, 'B2', '乙', '2024-06-01 08:00:00');"
       "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) VALUES(4, 'B2', 1)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(std::string("UPDATE KJYWRXXB SET GXSJ = ") + c.gxsj + " WHERE KJYWRBM = 'A1'");
    // A list of its own per case, so no time from an earlier case can be mistaken for the one just
    // read.
    ComPtr<vv::IKjywrInfos> list;
    ASSERT_TRUE(helper->LoadCompanies(list)) << ErrorMsg();
    ASSERT_EQ(list->GetCount(), 3);
    // Registrations 1 and 2 share A1's main row and so its time. The tolerance is in days: 1e-9 of
    // a day is under a tenth of a millisecond.
    for (int id : {1, 2}) EXPECT_NEAR(list->Get(list->IndexOfID(id))->GetHDXXTime(), c.time, 1e-9) << id;
    // B2's readable time stays the same in every case, so one bad value must not spill over to
    // another row.
    EXPECT_NEAR(list->Get(list->IndexOfID(4))->GetHDXXTime(), kJune1, 1e-9);
  }
}

TEST_F(DKDJManageHelperTest, LoadCompanies_DatabaseWithoutRepairColumns_LoadsAndLogsEachMissingColumn) {
  // Opened without running kRepairColumns on it, so SFSSGS and REGISTETIME are absent. Exec, Rows
  // and the store now work on this file.
  OpenDb("unrepaired.db");
  Exec("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC) VALUES(1, 'A1', '甲');"
       "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM) VALUES(1, 'A1'), (2, 'A1')");
  Load();
  EXPECT_EQ(all->GetCount(), 2);
  EXPECT_EQ(Loaded(2)->GetKJYWRMC(), "甲");
  // One line per missing column and loaded registration: two registrations give 2.
  EXPECT_EQ(LogCount("TDKDJManageHelper.FillCompanyByDBRecord 数据库缺少字段【SFSSGS】。"), 2);
  EXPECT_EQ(LogCount("TDKDJManageHelper.FillCompanyByDBRecord 数据库缺少字段【REGISTETIME】。"), 2);
  // A save names every column of the table, so it fails on the missing ones.
  EXPECT_FALSE(helper->SaveCompany(Record(2, "A1", "甲改").get()));
  EXPECT_EQ(ErrorMsg(), "保存扣缴义务人信息失败。");
  EXPECT_EQ(Rows("SELECT KJYWRMC FROM KJYWRXXB"), "甲");
}

TEST_F(DKDJManageHelperTest, LoadCompanies_Failures_ReportAndLeaveNoPartialList) {
  struct Case {
    const char* name;
    const char* sql;  // what breaks the load
    // A load that fails before reading any row leaves the caller's list alone; one that fails
    // among the rows gives up the list, so a part of it is never taken for the whole.
    bool listKept;    // the caller's list is untouched (else it is none)
    int code;
    const char* message;
    const char* log;
  };
  // In the last case a view stands in for the vice table. Its BAD column is NULL except for
  // KJYWRID 2, where abs() of the smallest 64-bit integer has no positive counterpart and SQLite
  // raises an overflow. The query therefore opens well and fails only on reaching that row.
  const Case cases[] = {
      {"the query fails", "DROP TABLE KJYWRXXBMFB", true, 1000002, "执行数据库操作失败，请联系服务商。",
       "，错误信息：执行数据库操作失败，请联系服务商。。"},
      {"a value does not convert", "UPDATE KJYWRXXBMFB SET SBMS = 'x' WHERE KJYWRID = 2", false, 1000001,
       "[TDKDJManageHelper.FillCompanyByDBRecord]", "[TDKDJManageHelper.FillCompanyByDBRecord]"},
      // The second row cannot be read: the load is no shorter list reported as success.
      {"a later row fails to step",
       "ALTER TABLE KJYWRXXBMFB RENAME TO VICE; CREATE VIEW KJYWRXXBMFB AS SELECT *, CASE WHEN KJYWRID = 2 "
       "THEN abs(-9223372036854775808) END AS BAD FROM VICE",
       false, 1000001, "[TDKDJManageHelper.LoadCompanies]", "[TDKDJManageHelper.LoadCompanies]"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases damage the schema itself, so each gets a new file: load0.db, load1.db and so on.
    OpenDb("load" + std::to_string(n++) + ".db");
    Exec(kRepairColumns);
    Exec(kTwoRegistrations);
    // Loads the intact data first, so that all is a good list of two to compare with after the
    // failure.
    Load();
    Exec(c.sql);
    // A second pointer to the same list. The comparison below is by identity, so it tells whether
    // the store left the caller's pointer alone.
    ComPtr<vv::IKjywrInfos> list = all;
    EXPECT_FALSE(helper->LoadCompanies(list));
    EXPECT_EQ(list == all, c.listKept);
    if (c.listKept) {
      // The same pointer is not enough: the list behind it must not have been emptied before the
      // query failed.
      EXPECT_EQ(all->GetCount(), 2);
    }
    EXPECT_EQ(ErrorCode(), c.code);
    // Only the start is compared, as the text may go on with details of the error.
    EXPECT_EQ(ErrorMsg().substr(0, std::string(c.message).size()), c.message);
    EXPECT_GE(LogCount(c.log), 1);
  }
}

TEST_F(DKDJManageHelperTest, LoadCompanies_NoListGiven_MakesOne) {
  Exec(kTwoRegistrations);
  // Left null on purpose: the store has to create the list and hand it back through the reference.
  ComPtr<vv::IKjywrInfos> list;
  ASSERT_TRUE(helper->LoadCompanies(list)) << ErrorMsg();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetCount(), 2);
}

// Ten thousand companies in one joined read.
TEST_F(DKDJManageHelperTest, LoadCompanies_TenThousandCompanies_AllLoaded) {
  // The recursive query counts from 1 and stops at 10000, since the last step is taken from i =
  // 9999. The vice rows are then copied from the main rows, giving each company one valid
  // registration.
  Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)"
       " INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, DJXH, GXSJ) SELECT i, 'C' || i, '企业' || i, 'D' || i,"
       " '2024-05-06 07:08:09' FROM n;"
       "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) SELECT KJYWRID, KJYWRBM, 1 FROM KJYWRXXB");
  Load();
  ASSERT_EQ(all->GetCount(), 10000);
  // The highest id stands for the far end of the result; with the count above it shows that the
  // read did not stop early.
  ComPtr<IKjywrInfo> last = Loaded(10000);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->GetKJYWRBM(), "C10000");
  EXPECT_EQ(last->GetKJYWRMC(), "企业10000");
  EXPECT_EQ(last->GetDJXHFlag(), "Y");
  EXPECT_EQ(last->GetPropTextByName("HDXXTime"), "2024-05-06 07:08:09");
}

}  // namespace
