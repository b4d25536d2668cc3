/*
 * Exercises the host's SQLite database through its own interface: opening and schema creation,
 * stepping queries, converting cells, binding parameters, nested transactions and one large repair
 * batch. The fixture opens data.db in a temporary folder as db; tests write through Exec or a
 * command and read back through a query, Scalar or Count. Failures follow two paths that callers
 * must tell apart: OpenSQL, ExecSQL and Execute answer false and leave a reason in GetLastError,
 * while Next, field reads, BeginTrans and Commit raise. Several tests also check SQLite's own
 * state through Handle(), so that the transaction depth kept by the database is compared with the
 * real one.
 */
#include "hostapp/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "frame/exceptions.h"
#include "hostapp/datetime_text.h"
#include "tests/common/temp_dir.h"
#include "tests/host/host_fixture.h"

namespace {

using vv::ComPtr;
using vvhost::Database;

// Adds one scratch table to the fixture's base schema, so that tests can write freely without
// depending on the columns of the real tables.
class DatabaseTest : public vvtest::HostDatabaseTest {
 protected:
  // The base SetUp has to come first, since Exec needs the open database it provides.
  void SetUp() override {
    HostDatabaseTest::SetUp();
    // The declared types matter: ID is SQLite's row id, so a duplicate is a UNIQUE failure;
    // DATETIME has numeric affinity, which leaves date text as text; BLOB has no affinity, so B
    // keeps whatever kind of value was bound.
    Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(50), N INTEGER, D DATETIME, B BLOB)");
  }
};

// --- opening ----------------------------------------------------------------------------

TEST_F(DatabaseTest, Open_NewFile_CreatesTheBaseTablesButNotThoseOfTheRepair) {
  EXPECT_TRUE(db->Created());
  for (const char* table : {"CSB", "PZB", "KJYWRXXB", "KJYWRXXBMFB", "SBZB", "SBCB", "CZYXXB", "nsrjcxxbdb",
                            "FGZXJB", "SCJY_WSJK", "ZDGXHL_MXB"})
    EXPECT_TRUE(db->TableExists(table)) << table;
  EXPECT_TRUE(db->TableExists("pzb")) << "names compare without letter case";
  EXPECT_FALSE(db->TableExists("PZB_NEW"));
  EXPECT_FALSE(db->TableExists("SYJKBXMXB_WJR"));
  auto q = db->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT * FROM KJYWRXXB"));
  // The table is empty here, yet its columns can be looked up. The repair batch adds these columns
  // with ALTER TABLE ADD, which SQLite refuses for a column that is already there, so putting them
  // in the base schema would break the batch.
  EXPECT_EQ(q->GetFields()->IndexOf("SFSSGS"), -1);
  EXPECT_EQ(q->GetFields()->IndexOf("REGISTETIME"), -1);
  ASSERT_TRUE(q->OpenSQL("SELECT * FROM SCJY_WSJK"));
  EXPECT_EQ(q->GetFields()->IndexOf("YBLSH"), -1);
}

TEST_F(DatabaseTest, Open_ExistingFile_DoesNotRunTheSchemaAgain) {
  Exec("DROP TABLE CSB");
  // The reference must go before the file is opened again: while it is held, Open answers the same
  // object, whose Created() is still true, and the test would say nothing about an existing file.
  db = nullptr;
  std::string error;
  auto again = Database::Open(dir.File("data.db"), error);
  ASSERT_TRUE(again) << error;
  // The dropped CSB stays missing, since a file that already exists is taken as it is, while T,
  // which is in no schema, is still there.
  EXPECT_FALSE(again->Created());
  EXPECT_FALSE(again->TableExists("CSB"));
  EXPECT_TRUE(again->TableExists("T"));
}

TEST_F(DatabaseTest, Open_SameFileTwice_AnswersTheOneOpenDatabase) {
  std::string error;
  auto second = Database::Open(dir.File("data.db"), error);
  // Compared by pointer: callers opening one path share the object, and with it one connection and
  // one transaction depth. Another path gets an object of its own.
  EXPECT_EQ(second.get(), db.get());
  auto other = Database::Open(dir.File("other.db"), error);
  ASSERT_TRUE(other) << error;
  EXPECT_NE(other.get(), db.get());
}

// fileLeft states what must be on disk afterwards: what stood at the path before stays (the junk
// file, the folder), and a path that held nothing still holds nothing.
TEST(DatabaseOpen, Failures_AnswerNoneWithAReasonAndRaiseNothing) {
  vvtest::TempDir dir;
  { std::ofstream(dir.File("junk.db")) << "this is not a database file, only some text......"; }
  std::filesystem::create_directory(dir.File("folder.db"));
  // The stream that writes the schema is a temporary, so it is flushed and closed at the end of
  // its statement, before Open reads the file. With a good schema in place, the first three cases
  // can only fail because of their path.
  const std::string schema = dir.File("schema.sql");
  { std::ofstream(schema) << vvhost::BaseSchema(); }
  struct Case {
    const char* name;
    std::string path;
    std::string schema;
    bool fileLeft;
  } cases[] = {
      {"file that is no database", dir.File("junk.db"), schema, true},
      {"folder that does not exist", dir.File("missing/data.db"), schema, false},
      {"a folder in place of the file", dir.File("folder.db"), schema, true},
      {"schema that cannot be read", dir.File("new1.db"), dir.File("none.sql"), false},
  };
  for (const Case& c : cases) {
    std::string error;
    ComPtr<Database> db;
    // The assignment sits inside the macro, so a raise is reported under the case's name and the
    // loop goes on to the next case.
    EXPECT_NO_THROW(db = Database::Open(c.path, c.schema, error)) << c.name;
    EXPECT_FALSE(db) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(std::filesystem::exists(c.path), c.fileLeft) << c.name;
  }
}

// The first CREATE succeeds and the second fails on the same name. A file left with only table A
// would count as existing at the next Open, which does not run the schema, so the home would stay
// incomplete for good.
TEST(DatabaseOpen, SchemaThatFails_LeavesNoHalfMadeFile) {
  vvtest::TempDir dir;
  { std::ofstream(dir.File("bad.sql")) << "CREATE TABLE A (X INTEGER);\nCREATE TABLE A (Y INTEGER);\n"; }
  std::string error;
  EXPECT_FALSE(Database::Open(dir.File("data.db"), dir.File("bad.sql"), error));
  EXPECT_NE(error.find("already exists"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.File("data.db")));
}

// --- queries ------------------------------------------------------------------------------

TEST_F(DatabaseTest, OpenAndExecute_Failures_AnswerFalseWithTheReason) {
  // query chooses the path: true runs the text through OpenSQL, which takes exactly one statement,
  // false through ExecSQL, which takes several. reasonPart is only a piece of the expected
  // message.
  struct Case {
    const char* name;
    bool query;
    std::string sql;
    std::string reasonPart;
  } cases[] = {
      {"syntax error", true, "SELEC * FROM T", "syntax error"},
      {"missing table", true, "SELECT * FROM NOSUCH", "no such table"},
      {"two statements in a query", true, "SELECT 1; SELECT 2", "exactly one statement"},
      {"parameter in a query", true, "SELECT * FROM T WHERE ID=:ID", "no value for parameter :ID"},
      {"empty query", true, "  ", "no statement"},
      {"missing column", false, "UPDATE T SET NOSUCH=1", "no such column"},
      {"constraint", false, "INSERT INTO T(ID) VALUES(1); INSERT INTO T(ID) VALUES(1)", "UNIQUE"},
      {"parameter without a value", false, "INSERT INTO T(ID) VALUES(:ID)", "no value for parameter :ID"},
      {"unnamed parameter", false, "INSERT INTO T(ID) VALUES(?)", "unnamed parameter"},
  };
  for (const Case& c : cases) {
    // Starts as true, so a call that raised before assigning its answer also fails the
    // EXPECT_FALSE below.
    bool ok = true;
    std::string reason;
    if (c.query) {
      auto q = db->NewQuery(nullptr);
      EXPECT_NO_THROW(ok = q->OpenSQL(c.sql)) << c.name;
      reason = q->GetLastError();
      // A failed query looks like an empty one, with no rows and Eof true, so a loop over it
      // simply does not run. Only the answer of OpenSQL and the last error tell the two apart; the
      // text stays readable for a log.
      EXPECT_EQ(q->RecordCount(), 0) << c.name;
      EXPECT_TRUE(q->Eof()) << c.name;
      EXPECT_EQ(q->GetSQL(), c.sql) << c.name;
    } else {
      auto cmd = db->NewCommand(nullptr);
      EXPECT_NO_THROW(ok = cmd->ExecSQL(c.sql)) << c.name;
      reason = cmd->GetLastError();
      EXPECT_EQ(cmd->GetSQL(), c.sql) << c.name;
    }
    EXPECT_FALSE(ok) << c.name;
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
    // The database repeats the reason of the latest failure, so a caller that holds only the
    // database can still report it.
    EXPECT_EQ(db->GetLastError(), reason) << c.name;
  }
}

TEST_F(DatabaseTest, Query_AfterAFailure_AnswersAgainOnTheNextOpen) {
  auto q = db->NewQuery(nullptr);
  ASSERT_FALSE(q->OpenSQL("SELECT * FROM NOSUCH"));
  ASSERT_TRUE(q->OpenSQL("SELECT 7"));
  // A successful open clears the reason of the earlier failure; a reason left behind would be
  // taken for a new one.
  EXPECT_EQ(q->GetLastError(), "");
  EXPECT_EQ(q->GetFields()->Get(0)->AsInteger(), 7);
}

TEST_F(DatabaseTest, Query_RowsInSqlOrder_EofFirstNextAndRecordCount) {
  Exec("INSERT INTO T(ID, NAME) VALUES(1, 'a'); INSERT INTO T(ID, NAME) VALUES(2, 'b');"
       "INSERT INTO T(ID, NAME) VALUES(3, 'c')");
  auto q = db->NewQuery(nullptr);
  EXPECT_TRUE(q->Eof()) << "an unopened query has no row";
  ASSERT_TRUE(q->OpenSQL("SELECT NAME FROM T ORDER BY ID DESC"));
  EXPECT_EQ(q->RecordCount(), 3);
  // The field is fetched once and follows the query's current row: it gives c, b and a as the loop
  // moves on, raises at the end, and reads c again after First.
  auto name = q->GetFields()->FieldByName("NAME");
  std::string seen;
  for (; !q->Eof(); q->Next()) seen += name->AsString();
  EXPECT_EQ(seen, "cba");
  q->Next();
  EXPECT_TRUE(q->Eof()) << "Next past the end stays at the end";
  EXPECT_THROW(name->AsString(), vv::Exception) << "no current row at the end";
  q->First();
  EXPECT_EQ(name->AsString(), "c");

  ASSERT_TRUE(q->OpenSQL("SELECT NAME, ID FROM T WHERE ID > 10"));
  EXPECT_EQ(q->RecordCount(), 0);
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(q->GetFields()->IndexOf("ID"), 1) << "an empty result still names its columns";
}

// Rows are stepped as they are read; what is written while a query is part way
// through never shows in it, whichever way the write reaches the connection.
TEST_F(DatabaseTest, Query_WritesWhileStepping_AreNotSeenByTheOpenQuery) {
  Exec("INSERT INTO T(ID, NAME) VALUES(1, 'a'); INSERT INTO T(ID, NAME) VALUES(2, 'b');"
       "INSERT INTO T(ID, NAME) VALUES(3, 'c')");
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  // The cases run in turn on the same table, each starting from what the one before left. The
  // first sees a,b,c and leaves ax,bx,cx,d; the second rolls its delete back, so the third starts
  // from those four rows as well.
  const Case cases[] = {
      {"a command", [&] { Exec("UPDATE T SET NAME = NAME || 'x'; INSERT INTO T(ID, NAME) VALUES(4, 'd')"); }},
      {"a transaction rolled back",
       [&] {
         db->BeginTrans();
         Exec("DELETE FROM T");
         db->Rollback();
       }},
      {"a writing query", [&] { ASSERT_TRUE(db->NewQuery(nullptr)->OpenSQL("DELETE FROM T WHERE ID = 3")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The inner ORDER BY puts the names in the order the query reads them, and the comma matches
    // the way seen is put together, so the two texts can be compared whole.
    const std::string before = Scalar("SELECT group_concat(NAME, ',') FROM (SELECT NAME FROM T ORDER BY ID)");
    const int rows = Count("T");
    auto q = db->NewQuery(nullptr);
    ASSERT_TRUE(q->OpenSQL("SELECT NAME FROM T ORDER BY ID"));
    auto name = q->GetFields()->Get(0);
    std::string seen = name->AsString();
    q->Next();
    // The write comes while the query stands on its second row. In the first case a and b were
    // reached before it and c comes after it; c must still read as c, not cx, and the new d must
    // not turn up.
    c.write();
    for (; !q->Eof(); q->Next()) seen += "," + name->AsString();
    EXPECT_EQ(seen, before);
    // Counts the rows as they were at the open: 3 in the first case, although the table holds 4 by
    // now.
    EXPECT_EQ(q->RecordCount(), rows);
    // Going back must not run the statement against the changed table either: in the first case
    // the first row is still a, where the table now has ax.
    q->First();
    EXPECT_EQ(name->AsString(), before.substr(0, before.find(',')));
  }
}

TEST_F(DatabaseTest, Query_RecordCountAskedPartWay_KeepsTheCurrentRowAndTheParameters) {
  Exec("INSERT INTO T(ID, NAME) VALUES(1, 'a'); INSERT INTO T(ID, NAME) VALUES(2, 'b');"
       "INSERT INTO T(ID, NAME) VALUES(3, 'c'); INSERT INTO T(ID, NAME) VALUES(4, 'd')");
  auto q = db->NewQuery(nullptr);
  // Of the four rows only those up to 3 match, so a count of 3 instead of 4 shows that the value
  // still applies when the rows are counted.
  q->GetParams()->Add("LAST", vv::kDBTypeInteger, int64_t{3});
  ASSERT_TRUE(q->OpenSQL("SELECT NAME FROM T WHERE ID <= :LAST ORDER BY ID")) << q->GetLastError();
  q->Next();
  // Asked while the query is on row b. The count covers the whole result, not the rows read so
  // far, and must leave the query where it stands.
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->GetFields()->Get(0)->AsString(), "b");
  q->Next();
  q->First();
  EXPECT_EQ(q->GetFields()->Get(0)->AsString(), "a") << "First steps the statement again";
}

// A text run again takes its kept statement, which still follows the schema and
// takes fresh values; two queries of one text each get their own statement.
TEST_F(DatabaseTest, Query_SameTextAgain_ReadsCurrentRowsAndTwoOpenAtOnceStayApart) {
  Exec("INSERT INTO T(ID, NAME) VALUES(1, 'a'); INSERT INTO T(ID, NAME) VALUES(2, 'b')");
  const std::string sql = "SELECT * FROM T ORDER BY ID";
  auto first = db->NewQuery(nullptr), second = db->NewQuery(nullptr);
  ASSERT_TRUE(first->OpenSQL(sql));
  ASSERT_TRUE(second->OpenSQL(sql));
  // Moves one query only. If the two shared a statement, first would be carried along to row b.
  second->Next();
  EXPECT_EQ(first->GetFields()->FieldByName("NAME")->AsString(), "a");
  EXPECT_EQ(second->GetFields()->FieldByName("NAME")->AsString(), "b");
  // Both queries turn to another text before the ALTER, so the SELECT * opened afterwards is one
  // that last ran without EXTRA. Its column list has to be built anew, or FieldByName would raise;
  // the old rows then show the default 'e'.
  ASSERT_TRUE(first->OpenSQL("SELECT 1"));
  ASSERT_TRUE(second->OpenSQL("SELECT 1"));
  Exec("ALTER TABLE T ADD COLUMN EXTRA VARCHAR(10) DEFAULT 'e'");
  ASSERT_TRUE(first->OpenSQL(sql));
  EXPECT_EQ(first->GetFields()->FieldByName("EXTRA")->AsString(), "e");
}

TEST_F(DatabaseTest, Query_RowThatFailsPartWay_RaisesInsteadOfEndingQuietly) {
  // With N = 1 the sum is -9223372036854775807, whose absolute value just fits 64 bits. With N = 0
  // it is the smallest 64-bit integer, which has no positive counterpart, so SQLite's abs reports
  // an overflow.
  Exec("INSERT INTO T(ID, N) VALUES(1, 1); INSERT INTO T(ID, N) VALUES(2, 0)");
  auto q = db->NewQuery(nullptr);
  // The second row overflows: its step fails, not the first.
  ASSERT_TRUE(q->OpenSQL("SELECT abs(-9223372036854775807 - 1 + N) FROM T ORDER BY ID")) << q->GetLastError();
  EXPECT_FALSE(q->Eof());
  // The failure has to raise, because a loop over Eof and Next would otherwise take a broken
  // result for a complete one. Eof is true afterwards, so a caller that catches the exception does
  // not go on reading.
  EXPECT_THROW(q->Next(), vv::Exception);
  EXPECT_TRUE(q->Eof());
}

TEST_F(DatabaseTest, Fields_ByNameIgnoreLetterCase_FirstOfTwoSameNamesWins) {
  auto q = db->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT 1 AS KJYWRID, 'x' AS Name, 2 AS kjywrid"));
  auto f = q->GetFields();
  // Columns 0 and 2 differ only in letter case, so a lookup by name finds the first, with value 1;
  // the second can be read only by its position. For a missing column IndexOf answers -1 while
  // FieldByName raises.
  EXPECT_EQ(f->FieldByName("kjywrid")->AsInteger(), 1);
  EXPECT_EQ(f->FieldByName("KjYwRiD")->AsInteger(), 1);
  EXPECT_EQ(f->IndexOf("KJYWRID"), 0);
  EXPECT_EQ(f->FieldByName("NAME")->AsString(), "x");
  EXPECT_EQ(f->Get(2)->AsInteger(), 2);
  EXPECT_EQ(f->IndexOf("MISSING"), -1);
  EXPECT_THROW(f->FieldByName("MISSING"), vv::Exception);
  EXPECT_THROW(f->Get(3), vv::EListError);
  EXPECT_THROW(f->Get(-1), vv::EListError);
}

TEST_F(DatabaseTest, Fields_JoinedTables_TakeTheFirstTablesColumn) {
  ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL(
      "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS) VALUES(3, 'A001', 1);"
      "INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, SBMS, KJYWRMC) VALUES(9, 'A001', 0, 'name')"));
  auto q = db->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT * FROM KJYWRXXBMFB t1 LEFT JOIN KJYWRXXB t2 ON t1.KJYWRBM = t2.KJYWRBM"));
  // SELECT * over the join gives KJYWRID twice, 3 from t1 and then 9 from t2, and the name means
  // the first. Code that reads such a join depends on the order of its tables: swapping them would
  // turn 3 into 9 without any error.
  EXPECT_EQ(q->GetFields()->FieldByName("KJYWRID")->AsInteger(), 3);
  EXPECT_EQ(q->GetFields()->FieldByName("SBMS")->AsInteger(), 1);
  EXPECT_EQ(q->GetFields()->FieldByName("KJYWRMC")->AsString(), "name");
}

TEST_F(DatabaseTest, NullColumns_ReadAsNullEmptyAndZero) {
  Exec("INSERT INTO T(ID) VALUES(1)");
  auto q = db->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT NAME, N, D, B, ID FROM T"));
  auto f = q->GetFields();
  for (int i = 0; i < 4; ++i) {
    auto v = f->Get(i);
    // Only IsNull tells a null from a real value: the zero that AsDateTime gives is also the valid
    // date 1899-12-30, and the empty text and the zero integer can be stored values too.
    EXPECT_TRUE(v->IsNull()) << i;
    EXPECT_EQ(v->AsString(), "") << i;
    EXPECT_EQ(v->AsWideString(), "") << i;
    EXPECT_EQ(v->AsInteger(), 0) << i;
    EXPECT_EQ(v->AsDateTime(), 0.0) << i;
  }
  EXPECT_FALSE(f->Get(4)->IsNull());
}

TEST_F(DatabaseTest, Values_ConvertBetweenStoredKinds) {
  auto q = db->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT 42, ' 17 ', 2.5, 3.0 + 0.00, 'abc', '2024-02-29 13:14:15', 45351.5, 1.5e10"));
  // Text is trimmed before it is read as a number, so ' 17 ' gives 17, and a whole real prints
  // without its fraction, so 3.0 gives "3". Text that is no number raises instead of reading as 0.
  auto f = q->GetFields();
  EXPECT_EQ(f->Get(0)->AsString(), "42");
  EXPECT_EQ(f->Get(1)->AsInteger(), 17);
  EXPECT_EQ(f->Get(2)->AsString(), "2.5");
  EXPECT_EQ(f->Get(3)->AsInteger(), 3);
  EXPECT_EQ(f->Get(3)->AsString(), "3");
  EXPECT_THROW(f->Get(4)->AsInteger(), vv::EConvertError);
  EXPECT_THROW(f->Get(4)->AsDateTime(), vv::EConvertError);
  // Day 45351 is 2024-02-29, and the time is the fraction of the day: 13:14:15 is 47655 of 86400
  // seconds. The next column holds such a day number directly and is taken as it is.
  EXPECT_DOUBLE_EQ(f->Get(5)->AsDateTime(), 45351.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0);
  EXPECT_DOUBLE_EQ(f->Get(6)->AsDateTime(), 45351.5);
  // 15,000,000,000 is a whole number but does not fit a 32-bit int, so it is refused under its own
  // exception type instead of being cut off.
  EXPECT_THROW(f->Get(7)->AsInteger(), vv::ERangeError);
}

TEST_F(DatabaseTest, ReadWideString_GivesEachStoredKindsTextOverWhatTheBufferHeld) {
  // The blob's text is given with its length of 4, since a plain literal would end at the NUL in
  // its middle. NULL and '' both read as empty text.
  const std::vector<std::string> expected = {"42", "2.5", "abc", "", std::string("a\0b\xFF", 4), "",
                                             "-9223372036854775808"};
  // Read while the statement steps, then from memory once a write made the open
  // rows be read ahead.
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "rows in memory" : "rows of the statement");
    auto q = db->NewQuery(nullptr);
    ASSERT_TRUE(q->OpenSQL("SELECT 42, 2.5, 'abc', NULL, CAST(X'610062FF' AS BLOB), '', -9223372036854775807 - 1"));
    // Runs in the second round only, so ID 1 is inserted once.
    if (inMemory) Exec("INSERT INTO T(ID) VALUES(1)");
    auto f = q->GetFields();
    std::string text;
    for (size_t i = 0; i < expected.size(); ++i) {
      text.assign(100, 'x');  // a longer text before each read: nothing of it may stay
      auto reader = vv::QueryAs<vv::IDBTextValue>(f->Get(static_cast<int>(i)).get());
      ASSERT_TRUE(reader) << "the host's values read their text into a text of the caller's";
      // Reads into the caller's buffer and has to replace all of it, for NULL and empty text too;
      // otherwise some of the 100 x's would remain. AsWideString must give the same bytes.
      reader->ReadWideString(text);
      EXPECT_EQ(text, expected[i]) << i;
      EXPECT_EQ(f->Get(static_cast<int>(i))->AsWideString(), expected[i]) << i;
    }
  }
}

TEST_F(DatabaseTest, AsDateTime_CellOutsideTheCalendar_IsRefused) {
  auto q = db->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT 1e300, -1e300, 9e999, 2958466.0, -657435.5, 9223372036854775807, "
                         "'0099-12-31', 2958465.5, -657434.5"));
  // The accepted days run from 0100-01-01 (-657434) to the end of 9999-12-31 (below 2958466).
  // Before day 0 the fraction still counts forward from midnight, so -657434.5 is noon of the
  // first day and accepted, while -657435.5 is noon of the day before and refused. 9e999 reaches
  // the check as infinity.
  auto f = q->GetFields();
  for (int i = 0; i < 7; ++i) EXPECT_THROW(f->Get(i)->AsDateTime(), vv::EConvertError) << i;
  EXPECT_EQ(f->Get(7)->AsDateTime(), 2958465.5);  // 9999-12-31 12:00
  EXPECT_EQ(f->Get(8)->AsDateTime(), -657434.5);  // 0100-01-01 12:00
}

// --- parameters ----------------------------------------------------------------------------

TEST_F(DatabaseTest, Params_EachDataType_StoresTheExpectedValue) {
  // Date-times are stored as text with fixed widths, so "2024-2-9 1:02" is filled up to
  // "2024-02-09 01:02:00" and sorts as text in time order. An empty variant is bound as NULL,
  // whatever type is named with it.
  struct Case {
    const char* name;
    int type;
    vv::DBVariant value;
    std::string storedType;  // typeof() in SQLite
    std::string stored;
  } cases[] = {
      {"integer", vv::kDBTypeInteger, int64_t{42}, "integer", "42"},
      {"integer from a whole number", vv::kDBTypeInteger, 7.0, "integer", "7"},
      {"integer from decimal text", vv::kDBTypeInteger, std::string("-12"), "integer", "-12"},
      {"text", vv::kDBTypeText, std::string("it's"), "text", "it's"},
      {"text from an integer", vv::kDBTypeText, int64_t{5}, "text", "5"},
      {"date-time", vv::kDBTypeDateTime, 45351.5, "text", "2024-02-29 12:00:00"},
      {"date-time from text", vv::kDBTypeDateTime, std::string("2024-2-9 1:02"), "text", "2024-02-09 01:02:00"},
      {"null", vv::kDBTypeText, vv::DBVariant{}, "null", ""},
  };
  auto cmd = db->NewCommand(nullptr);
  auto q = db->NewQuery(nullptr);
  for (const Case& c : cases) {
    // A command keeps its parameters from one execute to the next, so each case starts from an
    // empty list.
    cmd->GetParams()->Clear();
    cmd->GetParams()->Add("V", c.type, c.value);
    // B has no column affinity, so typeof shows the value as it was bound.
    ASSERT_TRUE(cmd->ExecSQL("DELETE FROM T; INSERT INTO T(ID, B) VALUES(1, :V)")) << c.name << cmd->GetLastError();
    ASSERT_TRUE(q->OpenSQL("SELECT typeof(B), B FROM T")) << c.name;
    EXPECT_EQ(q->GetFields()->Get(0)->AsString(), c.storedType) << c.name;
    EXPECT_EQ(q->GetFields()->Get(1)->AsString(), c.stored) << c.name;
  }
}

TEST_F(DatabaseTest, Params_ValuesThatDoNotFit_FailTheExecuteWithTheReason) {
  // A value that would change in the conversion is refused, not rounded or cut: 1.5 does not
  // become 1, nor "12a" 12. The refusal comes as a failed execute, and the count at the end shows
  // that no row was written.
  struct Case {
    const char* name;
    int type;
    vv::DBVariant value;
    std::string reasonPart;
  } cases[] = {
      {"text for an integer", vv::kDBTypeInteger, std::string("12a"), "not an integer"},
      {"fraction for an integer", vv::kDBTypeInteger, 1.5, "not an integer"},
      {"text for a date-time", vv::kDBTypeDateTime, std::string("2024-13-01"), "not a valid date"},
      {"unknown type code", 3, int64_t{1}, "unsupported parameter type 3"},
  };
  for (const Case& c : cases) {
    auto cmd = db->NewCommand(nullptr);
    cmd->GetParams()->Add("V", c.type, c.value);
    bool ok = true;
    EXPECT_NO_THROW(ok = cmd->ExecSQL("INSERT INTO T(ID, N) VALUES(1, :V)")) << c.name;
    EXPECT_FALSE(ok) << c.name;
    EXPECT_NE(cmd->GetLastError().find(c.reasonPart), std::string::npos) << c.name << ": " << cmd->GetLastError();
  }
  EXPECT_EQ(Count("T"), 0);
}

TEST_F(DatabaseTest, Params_DateTimes_RoundTripInWholeSeconds) {
  // readBack differs from value only where the seconds were rounded. 45351 plus 86399.7 seconds
  // becomes midnight of day 45352, so the carry passes into the date. Below zero the day is the
  // whole part: -1 with 86399.7 seconds is the last instant of 1899-12-29 and rounds to 0.0.
  struct Case {
    const char* name;
    vv::TDateTime value;
    std::string text;
    vv::TDateTime readBack;
  } cases[] = {
      {"epoch", 0.0, "1899-12-30 00:00:00", 0.0},
      {"noon", 45351.5, "2024-02-29 12:00:00", 45351.5},
      {"a second", 45351.0 + 1.0 / 86400, "2024-02-29 00:00:01", 45351.0 + 1.0 / 86400},
      {"six tenths of a second round up", 45351.0 + 0.6 / 86400, "2024-02-29 00:00:01", 45351.0 + 1.0 / 86400},
      {"four tenths of a second round down", 45351.0 + 0.4 / 86400, "2024-02-29 00:00:00", 45351.0},
      {"last instant rounds into the next day", 45351.0 + 86399.7 / 86400, "2024-03-01 00:00:00", 45352.0},
      {"before the epoch", -1.25, "1899-12-29 06:00:00", -1.25},
      {"before the epoch, last instant rounds into the next day", -1.0 - 86399.7 / 86400,
       "1899-12-30 00:00:00", 0.0},
      {"smallest date-time", -657434.0, "0100-01-01 00:00:00", -657434.0},
      {"year 9999", 2958465.0 + 86399.0 / 86400, "9999-12-31 23:59:59", 2958465.0 + 86399.0 / 86400},
  };
  auto cmd = db->NewCommand(nullptr);
  auto q = db->NewQuery(nullptr);
  for (const Case& c : cases) {
    cmd->GetParams()->Clear();
    // The name may be added with its colon or, as in the other tests, without it.
    cmd->GetParams()->Add(":GXSJ", vv::kDBTypeDateTime, c.value);
    ASSERT_TRUE(cmd->ExecSQL("DELETE FROM T; INSERT INTO T(ID, D) VALUES(1, :GXSJ)")) << c.name;
    ASSERT_TRUE(q->OpenSQL("SELECT D FROM T"));
    EXPECT_EQ(q->GetFields()->Get(0)->AsString(), c.text) << c.name;
    EXPECT_DOUBLE_EQ(q->GetFields()->FieldByName("d")->AsDateTime(), c.readBack) << c.name;
    EXPECT_EQ(vvhost::DateTimeToText(c.readBack), c.text) << c.name;
  }
  // Outside the calendar nothing is stored.
  for (const vv::TDateTime outside : {-693593.0, 2958465.0 + 86399.7 / 86400, 1e300}) {
    cmd->GetParams()->Clear();
    // The second of these values lies within 9999-12-31 but rounds up to the next midnight, which
    // is outside the calendar, so the range has to hold after rounding as well.
    cmd->GetParams()->Add(":GXSJ", vv::kDBTypeDateTime, outside);
    EXPECT_FALSE(cmd->ExecSQL("DELETE FROM T; INSERT INTO T(ID, D) VALUES(1, :GXSJ)")) << outside;
    EXPECT_NE(cmd->GetLastError().find("not a valid date and time"), std::string::npos) << cmd->GetLastError();
    EXPECT_EQ(vvhost::DateTimeToText(outside), "") << outside;
  }
}

TEST_F(DatabaseTest, Params_NameUsedTwice_IsBoundAtEveryPlace) {
  // The rule-file update matches on digest or time, each named twice.
  auto cmd = db->NewCommand(nullptr);
  auto p = cmd->GetParams();
  p->Add("KJYWRID", vv::kDBTypeInteger, int64_t{5});
  p->Add("LXID", vv::kDBTypeText, std::string("1001"));
  p->Add("MD5BM", vv::kDBTypeText, std::string("m1"));
  p->Add("GXSJ", vv::kDBTypeDateTime, 45000.0);
  p->Add("LXSM", vv::kDBTypeText, std::string("old"));
  // The command keeps these values for the UPDATE that follows, which names only LXSM anew.
  ASSERT_TRUE(cmd->ExecSQL("INSERT INTO PZB(LXSM,MD5BM,KJYWRID,LXID,GXSJ) VALUES(:LXSM,:MD5BM,:KJYWRID,:LXID,:GXSJ)"))
      << cmd->GetLastError();
  p->Add("lxsm", vv::kDBTypeText, std::string("new"));  // replaces, letter case ignored
  ASSERT_TRUE(cmd->ExecSQL("UPDATE PZB SET LXSM=:LXSM,MD5BM=:MD5BM,GXSJ=:GXSJ WHERE KJYWRID=:KJYWRID AND "
                           "LXID=:LXID AND ((MD5BM=:MD5BM) OR (GXSJ=:GXSJ))"))
      << cmd->GetLastError();
  // One changed row shows that the second places of :MD5BM and :GXSJ, in the WHERE part, were
  // bound too: a name left unbound there would compare with NULL and match nothing.
  EXPECT_EQ(sqlite3_changes(db->Handle()), 1);
  EXPECT_EQ(Scalar("SELECT LXSM || '|' || GXSJ FROM PZB"), "new|2023-03-15 00:00:00");
}

TEST_F(DatabaseTest, ExecSQL_SeveralStatements_RunInOrderWithTheirOwnParams) {
  auto cmd = db->NewCommand(nullptr);
  cmd->GetParams()->Add("A", vv::kDBTypeInteger, int64_t{1});
  cmd->GetParams()->Add("B", vv::kDBTypeText, std::string("two"));
  // A statement takes only the parameters it names, so :B does not disturb the first one. The
  // UPDATE runs last and sees both rows, giving 10 and 20, and the comment at the end is not taken
  // for an empty statement.
  ASSERT_TRUE(cmd->ExecSQL("INSERT INTO T(ID, NAME) VALUES(:A, 'one');\n"
                           "INSERT INTO T(ID, NAME) VALUES(2, :B);\n"
                           "UPDATE T SET N = ID * 10;  -- a comment at the end\n"))
      << cmd->GetLastError();
  EXPECT_EQ(Scalar("SELECT group_concat(NAME || N, ',') FROM (SELECT * FROM T ORDER BY ID)"), "one10,two20");
}

TEST_F(DatabaseTest, Execute_StatementFailsPartWay_KeepsTheStatementsBefore) {
  auto cmd = db->NewCommand(nullptr);
  cmd->SetSQL("INSERT INTO T(ID) VALUES(1); INSERT INTO NOSUCH VALUES(1); INSERT INTO T(ID) VALUES(3)");
  EXPECT_FALSE(cmd->Execute());
  EXPECT_NE(cmd->GetLastError().find("no such table: NOSUCH"), std::string::npos);
  // Execute opens no transaction of its own: row 1 stays and row 3 is never reached. A caller who
  // needs all or nothing must put BeginTrans and Rollback around the text.
  EXPECT_EQ(Scalar("SELECT group_concat(ID) FROM T"), "1");
}

TEST_F(DatabaseTest, Bytes_PassUntouched_GbkAndNulInTextAndBlob) {
  // These bytes are not valid UTF-8, and the declaration inside the text names its encoding, so
  // any conversion on the way in or out would spoil the document.
  const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xD6\xD0\xCE\xC4 \xB9\xE6\xD4\xF2</a>";
  const std::string withNul = std::string("a\0b\xFF", 4);
  auto cmd = db->NewCommand(nullptr);
  cmd->GetParams()->AddText("XMLWJ", gbk);
  cmd->GetParams()->Add("NAME", vv::kDBTypeText, withNul);
  ASSERT_TRUE(cmd->ExecSQL("INSERT INTO PZB(KJYWRID, LXID, XMLWJ) VALUES(1, '1001', :XMLWJ);"
                           "INSERT INTO T(ID, NAME, B) VALUES(1, :NAME, :XMLWJ)"))
      << cmd->GetLastError();
  auto q = db->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT XMLWJ FROM PZB"));
  EXPECT_EQ(q->GetFields()->Get(0)->AsString(), gbk);
  EXPECT_EQ(q->GetFields()->Get(0)->AsWideString(), gbk);
  // The cast makes length count bytes; on text SQLite counts characters and stops at a NUL.
  ASSERT_TRUE(q->OpenSQL("SELECT NAME, B, length(CAST(B AS BLOB)) FROM T"));
  EXPECT_EQ(q->GetFields()->Get(0)->AsString(), withNul);
  EXPECT_EQ(q->GetFields()->Get(1)->AsString(), gbk);
  EXPECT_EQ(q->GetFields()->Get(2)->AsInteger(), static_cast<int>(gbk.size()));
}

// --- transactions -------------------------------------------------------------------------

TEST_F(DatabaseTest, Transactions_CommitKeepsAndRollbackUndoes) {
  db->BeginTrans();
  EXPECT_TRUE(db->InTransaction());
  Exec("INSERT INTO T(ID) VALUES(1)");
  db->Commit();
  EXPECT_FALSE(db->InTransaction());
  db->BeginTrans();
  Exec("INSERT INTO T(ID) VALUES(2)");
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(Scalar("SELECT group_concat(ID) FROM T"), "1");
}

TEST_F(DatabaseTest, Transactions_TwoStatementTextWhoseSecondFails_RollbackUndoesBoth) {
  // A company is saved as its main row and its registration row in one text.
  db->BeginTrans();
  auto cmd = db->NewCommand(nullptr);
  // The first INSERT succeeds and the second fails on its unknown column. The main row is then in
  // the open transaction without its registration row, and it is up to the caller to roll back.
  const bool ok = cmd->ExecSQL("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM) VALUES(1, 'A001');"
                               "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, NOSUCH) VALUES(1, 'A001', 0);");
  EXPECT_FALSE(ok);
  EXPECT_NE(cmd->GetLastError().find("NOSUCH"), std::string::npos) << cmd->GetLastError();
  EXPECT_FALSE(db->TransactionFailed()) << "a failed statement alone does not end the transaction";
  db->Rollback();
  EXPECT_EQ(Count("KJYWRXXB"), 0);
  EXPECT_EQ(Count("KJYWRXXBMFB"), 0);
}

TEST_F(DatabaseTest, NestedTransactions_InnerRollbackKeepsTheOuterWork) {
  db->BeginTrans();
  Exec("INSERT INTO T(ID) VALUES(1)");
  db->BeginTrans();
  EXPECT_EQ(db->TransactionDepth(), 2);
  EXPECT_TRUE(db->InTransaction());
  Exec("INSERT INTO T(ID) VALUES(2)");
  // Undoes only the work since the inner BeginTrans, which is row 2, and brings the depth from 2
  // to 1. Row 1 stays, and row 3 joins the outer transaction.
  db->Rollback();
  EXPECT_TRUE(db->InTransaction()) << "the outer transaction is still open";
  Exec("INSERT INTO T(ID) VALUES(3)");
  db->Commit();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(Scalar("SELECT group_concat(ID) FROM T"), "1,3");
}

TEST_F(DatabaseTest, NestedTransactions_OuterRollbackUndoesTheInnerCommit) {
  db->BeginTrans();
  Exec("INSERT INTO T(ID) VALUES(1)");
  db->BeginTrans();
  db->BeginTrans();
  Exec("INSERT INTO T(ID) VALUES(2)");
  // An inner commit only lowers the depth, here from 3 to 2 and then to 1. Nothing is final until
  // the outermost commit, so the Rollback still takes both rows away.
  db->Commit();
  db->Commit();
  EXPECT_EQ(db->TransactionDepth(), 1);
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(Count("T"), 0);
}

TEST_F(DatabaseTest, Transactions_CommitWithoutOne_RaisesAndRollbackDoesNothing) {
  EXPECT_THROW(db->Commit(), vv::Exception);
  EXPECT_FALSE(db->GetLastError().empty());
  // Rollback without a transaction is allowed, so cleanup code may call it without asking first,
  // whereas a stray Commit points to unbalanced calls and raises.
  EXPECT_NO_THROW(db->Rollback());
  EXPECT_FALSE(db->InTransaction());
}

TEST_F(DatabaseTest, TransactionStatementsInAText_AreRefused) {
  for (const char* sql : {"BEGIN", "BEGIN TRANSACTION", "COMMIT", "END", "ROLLBACK", "SAVEPOINT a", "RELEASE a",
                          "ROLLBACK TO a", "INSERT INTO T(ID) VALUES(1); COMMIT"}) {
    db->BeginTrans();
    auto cmd = db->NewCommand(nullptr);
    // Run from a text, these statements would change SQLite's transaction behind the depth that
    // BeginTrans, Commit and Rollback keep, and the two would no longer agree.
    EXPECT_FALSE(cmd->ExecSQL(sql)) << sql;
    EXPECT_NE(cmd->GetLastError().find("transaction statements are not allowed"), std::string::npos) << sql;
    EXPECT_EQ(db->TransactionDepth(), 1) << sql;
    EXPECT_FALSE(sqlite3_get_autocommit(db->Handle())) << sql << ": the transaction is still open";
    db->Rollback();
  }
  auto q = db->NewQuery(nullptr);
  EXPECT_FALSE(q->OpenSQL("BEGIN"));
  // The last text starts with an INSERT; because its COMMIT was refused, the Rollback leaves no
  // row of it behind.
  EXPECT_EQ(Count("T"), 0);
}

TEST_F(DatabaseTest, Transactions_RolledBackByTheDatabase_AreMarkedFailedUntilEnded) {
  Exec("INSERT INTO T(ID) VALUES(1)");
  db->BeginTrans();
  Exec("INSERT INTO T(ID) VALUES(2)");
  db->BeginTrans();
  auto cmd = db->NewCommand(nullptr);
  // OR ROLLBACK makes SQLite end the whole transaction on the conflict.
  EXPECT_FALSE(cmd->ExecSQL("INSERT OR ROLLBACK INTO T(ID) VALUES(1)"));
  // SQLite has already ended the transaction, but two callers still believe they are inside one.
  // The depth therefore stays at 2, marked as failed, until each has ended its own level.
  EXPECT_TRUE(db->TransactionFailed());
  EXPECT_TRUE(db->InTransaction());

  // Later statements fail instead of running outside any transaction.
  EXPECT_FALSE(cmd->ExecSQL("INSERT INTO T(ID) VALUES(3)"));
  EXPECT_NE(cmd->GetLastError().find("rolled the open transaction back"), std::string::npos);
  auto q = db->NewQuery(nullptr);
  EXPECT_FALSE(q->OpenSQL("SELECT 1"));
  EXPECT_THROW(db->BeginTrans(), vv::Exception);

  db->Rollback();  // the inner caller's
  EXPECT_TRUE(db->TransactionFailed());
  // The outer caller learns here that its work is gone, since a quiet return would mean it was
  // saved. The level is closed even though the call raises, so no further Rollback is needed and
  // the connection can be used again.
  EXPECT_THROW(db->Commit(), vv::Exception);  // the outer caller's
  EXPECT_FALSE(db->InTransaction());
  EXPECT_FALSE(db->TransactionFailed());

  // Row 2 went with the transaction and row 3 was refused, so only the row from before it is left.
  EXPECT_EQ(Scalar("SELECT group_concat(ID) FROM T"), "1");
  Exec("INSERT INTO T(ID) VALUES(4)");
  EXPECT_EQ(Scalar("SELECT group_concat(ID) FROM T"), "1,4");
}

TEST_F(DatabaseTest, Transactions_CommitThatFails_RaisesAndLeavesNothingWritten) {
  Exec("PRAGMA foreign_keys=ON");
  Exec("CREATE TABLE P (ID INTEGER PRIMARY KEY);"
       "CREATE TABLE C (PID INTEGER REFERENCES P(ID) DEFERRABLE INITIALLY DEFERRED)");
  db->BeginTrans();
  Exec("INSERT INTO T(ID) VALUES(1)");
  Exec("INSERT INTO C(PID) VALUES(99)");  // checked only at COMMIT
  EXPECT_THROW(db->Commit(), vv::Exception);
  EXPECT_NE(db->GetLastError().find("FOREIGN KEY"), std::string::npos) << db->GetLastError();
  // SQLite keeps a transaction open when its COMMIT fails on a deferred key, so Commit has to roll
  // it back before raising. Otherwise the connection would stay in a transaction that nobody ends,
  // which the autocommit check would show.
  EXPECT_FALSE(db->InTransaction());
  EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
  EXPECT_EQ(Count("T"), 0);
  EXPECT_EQ(Count("C"), 0);
}

// Another process on the file finds the outermost transaction a writer from its
// begin: its own write waits (here: fails at once, with no busy timeout) instead of
// both holding read locks that can never become the write lock.
TEST_F(DatabaseTest, Transactions_TheOutermostBeginsAsAWriter) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.File("data.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  db->BeginTrans();
  EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
  db->BeginTrans();  // a savepoint inside it
  Exec("INSERT INTO T(ID) VALUES(1)");
  // Ends only the savepoint; the write lock is held until the next Commit, after which the other
  // connection can begin.
  db->Commit();
  db->Commit();
  EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close_v2(other);
  EXPECT_EQ(Count("T"), 1);
}

TEST_F(DatabaseTest, ConnectionFlag_SwitchesSynchronousWrites) {
  auto connection = db->GetConnection();
  ASSERT_TRUE(connection);
  connection->SetConnectionFlag(true);
  // SQLite reports 0 for OFF and 2 for FULL. With the flag on, writes are faster but a power loss
  // can damage the file, so whoever sets it has to clear it again. It acts on the database's one
  // connection, whichever GetConnection call it is set through.
  EXPECT_EQ(Scalar("PRAGMA synchronous"), "0");
  db->GetConnection()->SetConnectionFlag(false);
  EXPECT_EQ(Scalar("PRAGMA synchronous"), "2");
}

}  // namespace

namespace {

// The library's one-time repair must find the base tables as it expects them: it
// runs as one text through Execute, without a transaction around it.
TEST_F(DatabaseTest, Schema_TakesTheRepairBatchInOneExecute) {
  // The company has KJYWRID 1 in one table and 7 in the other, joined only by the code A001, and
  // the FGZXJB row carries the 7. The batch's final UPDATE therefore finds it only by way of
  // KJYWRBM; comparing the ids directly would match nothing.
  Exec("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM) VALUES(1, 'A001');"
       "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM) VALUES(7, 'A001');"
       "INSERT INTO FGZXJB(KJYWRID, SDYF, NSRID, SDXM) VALUES(7, '202401', '50_XX0001', '0701');"
       "INSERT INTO ZDGXHL_MXB(KJYWRID, SSGSNSRSBH, SFHGT, SFMXSB, SDYF, SRE, MSSD, ZYKCJZE, KCJJCXMHJ, YNSSDE,"
       " SL, YNSE, JMSE, YINGKJSE, YSBSE, SJYNSE) VALUES(1, 'N1', 0, 0, '202401', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
  // The order inside the text matters: ZDGXHL_MXB is renamed first so that the new table can take
  // its name, and the old one is dropped only after its rows are copied. The copy names its
  // columns, so each must exist in the base table, and SFSSGS must be added before the last UPDATE
  // sets it.
  const std::string batch =
      "DROP TABLE if EXISTS SYJKBXMXB_WJR;"
      "CREATE TABLE SYJKBXMXB_WJR (KJYWRID INT NOT NULL, SYSBM VARCHAR(50) NOT NULL, NSRID VARCHAR(32) NOT NULL,"
      " SDYF VARCHAR(6) NOT NULL, BBLB VARCHAR(6) NOT NULL, QSRQ DATETIME NOT NULL, ZZRQ DATETIME NOT NULL,"
      " NDBF CURRENCY NOT NULL, YDBF CURRENCY NOT NULL, BQKCJE CURRENCY NOT NULL, BDSXRQ DATETIME NOT NULL,"
      " BZ VARCHAR(256), PRIMARY KEY (KJYWRID, SYSBM, NSRID, SDYF, BBLB));"
      "ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0;"
      "ALTER TABLE KJYWRXXB ADD REGISTETIME DATETIME;"
      "ALTER TABLE SCJY_WSJK ADD YBLSH VARCHAR(40) DEFAULT '';"
      "DROP TABLE if EXISTS PZB_NEW;"
      "CREATE TABLE PZB_NEW (KJYWRID INT NOT NULL, LXID VARCHAR(50) NOT NULL, GZXX BLOB NOT NULL,"
      " GXSJ DATETIME, MD5BM VARCHAR(32), PRIMARY KEY (KJYWRID, LXID));"
      "ALTER TABLE ZDGXHL_MXB RENAME TO ZDGXHL_MXB_OLD;"
      "CREATE TABLE ZDGXHL_MXB (KJYWRID INTEGER NOT NULL, HZBH VARCHAR(32), SSGSNSRSBH VARCHAR(20) NOT NULL,"
      " SSGSMC VARCHAR(200), SFHGT INTEGER NOT NULL, SFMXSB INTEGER NOT NULL, QSRQ DATETIME, ZZRQ DATETIME,"
      " SDYF VARCHAR(8) NOT NULL, SRE CURRENCY NOT NULL, MSSD CURRENCY NOT NULL, ZYKCJZE CURRENCY NOT NULL,"
      " KCJJCXMHJ CURRENCY NOT NULL, YNSSDE CURRENCY NOT NULL, SL CURRENCY NOT NULL, YNSE CURRENCY NOT NULL,"
      " JMSE CURRENCY NOT NULL, YINGKJSE CURRENCY NOT NULL, YSBSE CURRENCY NOT NULL, SJYNSE CURRENCY NOT NULL,"
      " ZGSWJGDM VARCHAR(11), ZGSWJGMC VARCHAR(80), HSSRTJLX VARCHAR(5),"
      " PRIMARY KEY (KJYWRID, SSGSNSRSBH, SFMXSB, SDYF, HSSRTJLX, HZBH));"
      "INSERT INTO ZDGXHL_MXB (KJYWRID, HZBH, SSGSNSRSBH, SSGSMC, SFHGT, SFMXSB, QSRQ, ZZRQ, SDYF, SRE, MSSD,"
      " ZYKCJZE, KCJJCXMHJ, YNSSDE, SL, YNSE, JMSE, YINGKJSE, YSBSE, SJYNSE, ZGSWJGDM, ZGSWJGMC, HSSRTJLX)"
      " SELECT KJYWRID, HZBH, SSGSNSRSBH, SSGSMC, SFHGT, SFMXSB, QSRQ, ZZRQ, SDYF, SRE, MSSD, ZYKCJZE,"
      " KCJJCXMHJ, YNSSDE, SL, YNSE, JMSE, YINGKJSE, YSBSE, SJYNSE, ZGSWJGDM, ZGSWJGMC, HSSRTJLX"
      " FROM ZDGXHL_MXB_OLD;"
      "DROP TABLE if EXISTS ZDGXHL_MXB_OLD;"
      "UPDATE KJYWRXXB SET SFSSGS = 1 WHERE EXISTS (SELECT 1 FROM FGZXJB f, KJYWRXXBMFB m"
      " WHERE m.KJYWRBM = KJYWRXXB.KJYWRBM AND f.KJYWRID = m.KJYWRID AND f.SDXM = '0701'"
      " AND substr(f.NSRID, 1, 5) = '50_XX');";
  auto cmd = db->NewCommand(nullptr);
  cmd->SetSQL(batch);
  ASSERT_TRUE(cmd->Execute()) << cmd->GetLastError();
  EXPECT_TRUE(db->TableExists("PZB_NEW"));
  // The row went through the rename and the copy. It leaves HZBH and HSSRTJLX out, and both are in
  // the new primary key; SQLite accepts NULL there unless the column is declared NOT NULL.
  EXPECT_EQ(Count("ZDGXHL_MXB"), 1);
  EXPECT_EQ(Scalar("SELECT SFSSGS FROM KJYWRXXB"), "1");
}

}  // namespace
