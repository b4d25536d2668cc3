/*
 * Checks how a list of rule files is saved into the table PZB of a real SQLite database. Each test
 * fills the list, calls SaveRuleFiles, reads the rows back in insertion order and looks at the
 * error record and the debugger's traces. An item updates the rows of the same agent and type
 * whose digest or time equals its own, and is inserted when there is none. A call writes all of
 * its items or none, in its own transaction or in the one its caller has open. The host must hold
 * the database before a save, and an agent id must come from the parameters or the current agent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/host/db_intf.h"
#include "frame/text/dates.h"
#include "hostapp/database.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"
#include "withholding/revenue_info.h"

namespace {

using vv::ComPtr;
using vv::IRevenueInfo;
using vv::IRevenueInfos;
using vv::TDateTime;
using Kind = vvhost::Debugger::Kind;

// One stored row of PZB, its date-time as the host stored the text.
struct Row {
  // Rows() fills this type by position, so the order here and the column order of its SELECT must
  // change together; sylx comes last in both. The defaulted comparison covers each field, so a
  // test on whole rows notices any column that differs.
  int kjywrid;
  std::string lxid, lxsm, gxsj, md5bm, xmlwj;
  int sylx;
  friend bool operator==(const Row&, const Row&) = default;
};

// GoogleTest prints rows through this operator when a comparison fails. Without it the message
// would show raw object bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.kjywrid << "," << r.lxid << "," << r.lxsm << "," << r.gxsj << "," << r.md5bm << ","
            << r.xmlwj << "," << r.sylx << "}";
}

TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return vv::EncodeDate(y, m, d) + vv::EncodeTime(h, n, s, ms);
}

// A host with a real SQLite database in a temporary folder and a current agent
// of id 5; the list to save.
class SaveRuleFilesTest : public vvtest::FrameTest {
 protected:
  // The database goes to the host as well as to the fixture, since the list gets it from the
  // host's globals. Agent 5 is the one used when a save names no agent.
  void SetUp() override {
    FrameTest::SetUp();
    std::string error;
    db = vvhost::Database::Open(dir.File("data.db"), error);
    ASSERT_TRUE(db) << error;
    host().Global().db = db;
    host().Global().current = host().Global().kjywrManager->AddCompany(5, "A001", "甲公司");
    list = vv::Make<vv::TRevenueInfos>();
  }
  // The list and both references to the database are dropped before the base fixture is torn down
  // and while the temporary folder still exists.
  void TearDown() override {
    list = nullptr;
    host().Global().db = nullptr;
    db = nullptr;
    FrameTest::TearDown();
  }

  // An item of the list with a digest, an offered time and its XML text.
  ComPtr<IRevenueInfo> AddItem(const std::string& name, const std::string& lxid, const std::string& md5,
                               TDateTime offered, const std::string& xml = "<a/>") {
    // The item is returned so that a test can change it and save the same list again. The XML goes
    // in as a C string, so a text with a NUL byte would be cut there.
    ComPtr<IRevenueInfo> item = list->Add(name);
    item->SetLXID(lxid);
    item->SetMD5BM(md5);
    item->SetNewGXSJ(offered);
    item->SetSYLX(1);
    item->SetXMLWJ(xml.c_str());
    return item;
  }

  void Exec(const std::string& sql) {
    ComPtr<vv::IDBCommand> command = db->NewCommand(nullptr);
    ASSERT_TRUE(command->ExecSQL(sql)) << command->GetLastError();
  }

  std::vector<Row> Rows() {
    std::vector<Row> rows;
    ComPtr<vv::IDBQuery> q = db->NewQuery(nullptr);
    // Sorting by rowid gives the order of insertion, which is why tests may treat rows[0] as the
    // oldest. EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(q->OpenSQL("SELECT KJYWRID,LXID,LXSM,GXSJ,MD5BM,XMLWJ,SYLX FROM PZB ORDER BY rowid"))
        << q->GetLastError();
    ComPtr<vv::IDBFields> f = q->GetFields();
    for (; !q->Eof(); q->Next())
      rows.push_back({f->Get(0)->AsInteger(), f->Get(1)->AsString(), f->Get(2)->AsString(),
                      f->Get(3)->AsString(), f->Get(4)->AsString(), f->Get(5)->AsString(),
                      f->Get(6)->AsInteger()});
    return rows;
  }

  int ErrorCode() { return list->GetErrorInfo()->GetErrorCode(); }
  std::string ErrorMsg() { return list->GetErrorInfo()->GetErrorMsg(); }
  // Counts the trace lines that begin with "SQL:". Zero shows that a save stopped before any
  // statement was traced.
  int SqlTraces() {
    int n = 0;
    for (const std::string& t : debugger().Texts(Kind::kTrace)) n += t.rfind("SQL:", 0) == 0;
    return n;
  }

  // Members are destroyed in reverse order, so the folder declared first outlives the database
  // file opened in it.
  vvtest::TempDir dir;
  ComPtr<vvhost::Database> db;
  ComPtr<IRevenueInfos> list;
};

// Nothing to save is a success. The call is still traced on entry and exit, but no query is sent.
TEST_F(SaveRuleFilesTest, EmptyList_AnswersZeroAndTouchesNoRow) {
  EXPECT_EQ(list->SaveRuleFiles(""), 0);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(SqlTraces(), 0);
  EXPECT_EQ(debugger().Texts(Kind::kEnter), std::vector<std::string>{"TRevenueInfos.SaveRuleFiles"});
  EXPECT_EQ(debugger().Texts(Kind::kLeave), std::vector<std::string>{"TRevenueInfos.SaveRuleFiles"});
}

// An item is left out when its type id is exactly "1000" or when the offered time is older than
// the stored one. Times are compared in whole seconds.
TEST_F(SaveRuleFilesTest, SkipRules_TypeOneThousandAndOlderOfferedTimesAreNotWritten) {
  struct Case {
    const char* name;
    const char* lxid;
    TDateTime stored;   // GXSJ
    TDateTime offered;  // NewGXSJ
    bool written;
  };
  const TDateTime t = At(2024, 3, 1, 10, 20, 30);
  // One second is 1/86400 of a day. An offer at .100 against a stored .900 is 0.8 s earlier but
  // falls in the same second, so it is written. "1000 " with a trailing blank is a different type
  // id and is written too.
  const Case kCases[] = {
      {"TypeOneThousandNeverWritten", "1000", 0, t, false},
      {"OfferedOneSecondOlderSkipped", "1001", t, t - 1.0 / 86400, false},
      {"OfferedEqualWritten", "1002", t, t, true},
      {"OfferedNewerWritten", "1003", t, t + 1, true},
      {"FreshItemWithTimeZeroWritten", "1004", 0, At(1999, 1, 1), true},
      {"OfferedMillisecondsEarlierInTheSameSecondWritten", "1005", At(2024, 3, 1, 10, 20, 30, 900),
       At(2024, 3, 1, 10, 20, 30, 100), true},
      {"TypeIdOtherThanExactlyOneThousandWritten", "1000 ", 0, t, true},
  };
  for (const Case& c : kCases) {
    ComPtr<IRevenueInfo> item = AddItem(c.name, c.lxid, "d", c.offered);
    item->SetGXSJ(c.stored);
  }
  // All cases go through a single call, so this also shows that skipped items do not fail the save
  // or hold up the others.
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  std::vector<std::string> stored;
  // The name given to AddItem ends up in LXSM, which lets the loop below find each case again by
  // its name.
  for (const Row& r : Rows()) stored.push_back(r.lxsm);
  for (const Case& c : kCases) {
    bool found = std::find(stored.begin(), stored.end(), c.name) != stored.end();
    EXPECT_EQ(found, c.written) << c.name;
  }
}

TEST_F(SaveRuleFilesTest, RowsCarryEveryFieldWithTheXmlByteForByte) {
  // The bytes \x80 and \xFF do not form valid GBK characters here. Getting them back unchanged
  // shows that the XML is stored without any conversion.
  const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xD6\xD0\xCE\xC4\x80\xFF</a>";
  ComPtr<IRevenueInfo> item = AddItem("扣缴规则", "1001", "0123abcd", At(2024, 5, 6, 7, 8, 9), gbk);
  item->SetSYLX(3);
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  EXPECT_EQ(Rows(), (std::vector<Row>{{5, "1001", "扣缴规则", "2024-05-06 07:08:09", "0123abcd", gbk, 3}}));
}

// Walks one item through the matching rule. A row matches on agent and type plus either the digest
// or the time; the other columns are then written over.
TEST_F(SaveRuleFilesTest, SameAgentAndType_InsertsThenUpdatesOnEqualDigestOrTime) {
  const TDateTime t1 = At(2024, 1, 1, 8, 0, 0);
  const TDateTime t2 = At(2024, 2, 1, 8, 0, 0);
  ComPtr<IRevenueInfo> item = AddItem("规则", "1001", "d1", t1, "<v1/>");
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  ASSERT_EQ(Rows().size(), 1u);

  // Equal digest, newer time: the stored row takes the new time and text.
  item->SetNewGXSJ(t2);
  item->SetXMLWJ("<v2/>");
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  EXPECT_EQ(Rows(), (std::vector<Row>{{5, "1001", "规则", "2024-02-01 08:00:00", "d1", "<v2/>", 1}}));

  // Equal time, other digest: still that row.
  item->SetMD5BM("d2");
  item->SetXMLWJ("<v3/>");
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  EXPECT_EQ(Rows(), (std::vector<Row>{{5, "1001", "规则", "2024-02-01 08:00:00", "d2", "<v3/>", 1}}));

  // Neither equal: a new version beside the stored one.
  item->SetMD5BM("d3");
  // The stored row has d2 and 1 February, the item now d3 and 1 March. Neither matches, so the
  // save inserts a second row.
  item->SetNewGXSJ(At(2024, 3, 1));
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].md5bm, "d2");
  EXPECT_EQ(rows[1].md5bm, "d3");

  // One version's digest and the other's time: both are matched and written over.
  item->SetMD5BM("d2");
  item->SetXMLWJ("<v4/>");
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  // The digest d2 matches the first row and 1 March the second, so both take the item's values.
  // They become identical but are not merged.
  const Row both{5, "1001", "规则", "2024-03-01 00:00:00", "d2", "<v4/>", 1};
  EXPECT_EQ(Rows(), (std::vector<Row>{both, both}));
}

// The matching row's query is traced with its values written in, quotes doubled,
// while it runs with them bound.
TEST_F(SaveRuleFilesTest, TheMatchQueryIsTracedWithItsValues) {
  AddItem("规则", "10'01", "d'1", At(2024, 1, 1, 8, 0, 0));
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  const std::vector<std::string> traces = debugger().Texts(Kind::kTrace);
  EXPECT_NE(std::find(traces.begin(), traces.end(),
                      "SQL:SELECT * FROM PZB WHERE KJYWRID=5 AND LXID='10''01' AND ((MD5BM='d''1') OR "
                      "(GXSJ='2024-01-01 08:00:00'))"),
            traces.end());
  EXPECT_EQ(Rows().size(), 1u);
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  EXPECT_EQ(Rows().size(), 1u) << "the bound query finds the row the quoted values name";
}

TEST_F(SaveRuleFilesTest, OfferedTimeWithMilliseconds_IsCutSoTheNextRunFindsItsRow) {
  // 0.6 s: rounding would store the next second while the lookup asks for this one.
  ComPtr<IRevenueInfo> item = AddItem("规则", "1001", "d1", At(2024, 1, 1, 8, 0, 0, 600));
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  // With a new digest only the time can match. The offer of 08:00:00.600 is stored and looked up
  // as 08:00:00, so one row remains; rounding up to 08:00:01 would leave two.
  item->SetMD5BM("d2");
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].gxsj, "2024-01-01 08:00:00");
  EXPECT_EQ(rows[0].md5bm, "d2");
}

// Both stored rows share the item's time, so the digest-or-time part of the query alone would
// catch them. Only the conditions on agent and type keep them from being overwritten.
TEST_F(SaveRuleFilesTest, OtherAgentsAndTypes_AreNeverOverwritten) {
  Exec("INSERT INTO PZB(KJYWRID,LXID,LXSM,SYLX,GXSJ,MD5BM,XMLWJ) VALUES(6,'1001','他人',1,'2024-01-01 08:00:00','d1','<x/>')");
  Exec("INSERT INTO PZB(KJYWRID,LXID,LXSM,SYLX,GXSJ,MD5BM,XMLWJ) VALUES(5,'1002','别类',1,'2024-01-01 08:00:00','d1','<y/>')");
  // A digest written to break out of its literal must stay a value.
  AddItem("规则", "1001", "d1') OR ('1'='1", At(2024, 1, 1, 8, 0, 0));
  ASSERT_EQ(list->SaveRuleFiles(""), 0) << ErrorMsg();
  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].xmlwj, "<x/>");
  EXPECT_EQ(rows[1].xmlwj, "<y/>");
  EXPECT_EQ(rows[2].md5bm, "d1') OR ('1'='1");
  EXPECT_EQ(rows[2].kjywrid, 5);
}

TEST_F(SaveRuleFilesTest, AgentId_FromParamsBeforeTheCurrentAgent) {
  AddItem("规则", "1001", "d1", At(2024, 1, 1));
  // Built as the managers build parameter strings.
  std::string params;
  host().Global().baseFuncs->SetParam(params, "A", "1");
  host().Global().baseFuncs->SetParam(params, "KJYWRID", "7");
  ASSERT_EQ(params, "A=1;KJYWRID=7;");
  ASSERT_EQ(list->SaveRuleFiles(params), 0) << ErrorMsg();
  // An empty KJYWRID counts as not given, so the save falls back to the current agent 5. It adds a
  // row, because the one just written for agent 7 belongs to another agent.
  ASSERT_EQ(list->SaveRuleFiles("KJYWRID=;"), 0) << ErrorMsg();
  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kjywrid, 7);
  EXPECT_EQ(rows[1].kjywrid, 5);
}

TEST_F(SaveRuleFilesTest, AgentIdThatIsNoWholeNumber_FailsBeforeAnySQL) {
  AddItem("规则", "1001", "d1", At(2024, 1, 1));
  // The whole text must be a plain integer that fits the id. Blanks, a plus sign, a fraction and
  // hex are refused, and so is 99999999999, which is beyond 32 bits.
  const char* kIds[] = {"abc", "7 OR 1=1", "1.5", " 7", "7 ", "+7", "99999999999", "0x10"};
  for (const char* id : kIds) {
    SCOPED_TRACE(id);
    // The error record and the trace lines are emptied for each id, so one round cannot pass on
    // what an earlier one left behind.
    list->GetErrorInfo()->Clear();
    debugger().ClearLines();
    EXPECT_EQ(list->SaveRuleFiles(std::string("KJYWRID=") + id + ";"), -1);
    EXPECT_EQ(ErrorCode(), vv::kErrException);
    EXPECT_EQ(ErrorMsg(), "[TRevenueInfos.SaveRuleFiles]扣缴义务人ID[" + std::string(id) + "]不是有效的整数，无法保存规则文件。");
    EXPECT_EQ(debugger().Texts(Kind::kLogW), std::vector<std::string>{ErrorMsg()});
    EXPECT_EQ(SqlTraces(), 0);
  }
  EXPECT_TRUE(Rows().empty());
}

// Neither the parameters nor the host name an agent here. There is no default id to fall back on,
// so nothing may be written.
TEST_F(SaveRuleFilesTest, NoAgentAtAll_FailsWithException) {
  host().Global().current = nullptr;
  AddItem("规则", "1001", "d1", At(2024, 1, 1));
  EXPECT_EQ(list->SaveRuleFiles(""), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  EXPECT_EQ(ErrorMsg(), "[TRevenueInfos.SaveRuleFiles]没有当前扣缴义务人，无法保存规则文件。");
  EXPECT_TRUE(Rows().empty());
}

// A failing query gives the general database text to the user, with kErrDatabase instead of
// kErrException as the code.
TEST_F(SaveRuleFilesTest, QueryThatCannotOpen_AnswersMinusOneWithTheDatabaseFailure) {
  Exec("DROP TABLE PZB");
  AddItem("规则", "1001", "d1", At(2024, 1, 1));
  EXPECT_EQ(list->SaveRuleFiles(""), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrDatabase);
  EXPECT_EQ(ErrorMsg(), "执行数据库操作失败，请联系服务商。");
}

// The trigger refuses only the second of three items. The first is already inserted by then, so an
// empty table shows that the whole save was rolled back.
TEST_F(SaveRuleFilesTest, FailedWrite_AnswersMinusOneAndWritesNoneOfTheFiles) {
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON PZB WHEN NEW.LXID='1002' BEGIN SELECT RAISE(ABORT,'refused'); END");
  AddItem("甲", "1001", "d1", At(2024, 1, 1));
  AddItem("乙", "1002", "d2", At(2024, 1, 1));
  AddItem("丙", "1003", "d3", At(2024, 1, 1));
  EXPECT_EQ(list->SaveRuleFiles(""), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrDatabase);
  EXPECT_EQ(ErrorMsg(), "执行数据库操作失败，请联系服务商。");
  EXPECT_TRUE(Rows().empty());
  // The transaction must be closed after a failure as well, or the next save would join it instead
  // of starting its own.
  EXPECT_FALSE(db->InTransaction());

  // Once the refusal is gone the same list writes every file.
  Exec("DROP TRIGGER refuse");
  EXPECT_EQ(list->SaveRuleFiles(""), 0);
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_FALSE(db->InTransaction());
}

// With a transaction already open, a failed save returns -1 but does not roll back. The depth
// stays at 1 both after failure and after success, and the caller ends it.
TEST_F(SaveRuleFilesTest, InsideTheCallersTransaction_JoinsItAndLeavesTheDecisionToTheCaller) {
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON PZB WHEN NEW.LXID='1002' BEGIN SELECT RAISE(ABORT,'refused'); END");
  AddItem("甲", "1001", "d1", At(2024, 1, 1));
  AddItem("乙", "1002", "d2", At(2024, 1, 1));
  db->BeginTrans();
  EXPECT_EQ(list->SaveRuleFiles(""), -1);
  EXPECT_EQ(db->TransactionDepth(), 1);  // still the caller's one, no level of its own
  db->Rollback();
  EXPECT_TRUE(Rows().empty());

  Exec("DROP TRIGGER refuse");
  db->BeginTrans();
  EXPECT_EQ(list->SaveRuleFiles(""), 0);
  EXPECT_EQ(db->TransactionDepth(), 1);
  db->Rollback();  // the caller's rollback undoes the joined work too
  EXPECT_TRUE(Rows().empty());
}

// The list is empty, yet the call fails. A missing database is reported even when there is nothing
// to write.
TEST_F(SaveRuleFilesTest, NoDatabase_FailsWithException) {
  host().Global().db = nullptr;
  EXPECT_EQ(list->SaveRuleFiles(""), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrException);
}

}  // namespace
