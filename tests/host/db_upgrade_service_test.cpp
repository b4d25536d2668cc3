/*
 * Runs XML upgrade scripts and parameter writes against the fixture's database, then reads its
 * tables to judge the result. A script goes to a file first, because Upgrade takes a path, and its
 * answer is the number of statements run or -1 with the reason in lastError. The tests hold both
 * services to all or nothing: a failure must leave neither half the work nor an open transaction,
 * while a transaction the caller opened stays the caller's to end.
 */
#include "hostapp/db_upgrade_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hostapp/busin_funcs.h"
#include "hostapp/database.h"
#include "tests/host/host_fixture.h"

namespace {

using vv::ComPtr;
using vvhost::Database;

class HostUpgradeTest : public vvtest::HostDatabaseTest {
 protected:
  std::string Script(const std::string& name, const std::string& text) {
    std::string path = dir.File(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Upgrade opens the path. Binary mode keeps the UTF-8 bytes and line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  ComPtr<vvhost::DBUpgradeService> service_ = vv::Make<vvhost::DBUpgradeService>();
};

// A plain char pointer, so callers wrap it in std::string before they can join literals to it with
// +.
constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST_F(HostUpgradeTest, Upgrade_Script_RunsEveryStatementInOrder) {
  std::string path = Script("ok.xml", std::string(kHeader) +
      "<upgrade>\n"
      "  <!-- comments and blanks between statements are skipped -->\n"
      "  <statement>CREATE TABLE U (ID INTEGER, NAME VARCHAR(20))</statement>\n"
      "  <statement><![CDATA[INSERT INTO U VALUES (1, 'a<b');\n"
      "INSERT INTO U VALUES (2, '名称')]]></statement>\n"
      "  <statement>UPDATE U SET ID = ID * 10</statement>\n"
      "</upgrade>\n");
  // The answer counts statement elements, not SQL commands: the CDATA element holds two inserts,
  // yet the three elements give 3.
  EXPECT_EQ(service_->Upgrade(path, db.get(), 0), 3) << service_->lastError;
  // The update must run last to reach both rows: IDs 1 and 2 become 10 and 20. The name a<b shows
  // that CDATA text arrives unparsed.
  EXPECT_EQ(Scalar("SELECT group_concat(ID || NAME, ',') FROM U"), "10a<b,20名称");
}

TEST_F(HostUpgradeTest, Upgrade_BadScripts_FailLeavingTheDatabaseAsItWas) {
  struct Case {
    const char* name;
    std::string text;
    // A part of lastError that tells this refusal from the others. Statements are numbered from 1,
    // so the failing third one reads "statement 3".
    const char* reason;
  };
  // Several cases create U before the fault, so a missing U afterwards proves a rollback. A COMMIT
  // inside a script would make the earlier CREATE TABLE permanent, which is why it must fail as
  // statement 2. The two DOCTYPE cases must be turned down for the declaration itself, whether the
  // entity is inline or names a file.
  const Case cases[] = {
      {"statement failing after others", std::string(kHeader) +
           "<upgrade><statement>CREATE TABLE U (ID INTEGER)</statement>"
           "<statement>INSERT INTO U VALUES (1)</statement>"
           "<statement>INSERT INTO NOSUCH VALUES (1)</statement></upgrade>",
       "statement 3"},
      {"not XML", "CREATE TABLE U (ID INTEGER)", "cannot read"},
      {"other root", std::string(kHeader) + "<script><statement>CREATE TABLE U (ID)</statement></script>",
       "root element"},
      {"other element", std::string(kHeader) + "<upgrade><sql>CREATE TABLE U (ID)</sql></upgrade>",
       "other than <statement>"},
      {"empty statement", std::string(kHeader) + "<upgrade><statement> </statement></upgrade>", "empty"},
      {"transaction statement", std::string(kHeader) +
           "<upgrade><statement>CREATE TABLE U (ID INTEGER)</statement><statement>COMMIT</statement></upgrade>",
       "statement 2"},
      {"entity in a document type", std::string(kHeader) +
           "<!DOCTYPE upgrade [<!ENTITY t \"CREATE TABLE U (ID)\">]><upgrade><statement>&t;</statement></upgrade>",
       "document type"},
      {"external entity", std::string(kHeader) +
           "<!DOCTYPE upgrade [<!ENTITY t SYSTEM \"file:///etc/hostname\">]>"
           "<upgrade><statement>&t;</statement></upgrade>",
       "document type"},
  };
  for (const Case& c : cases) {
    // The same file is overwritten for each case, and the database is shared by them, so a table
    // or transaction left by one would show in the next.
    std::string path = Script("bad.xml", c.text);
    EXPECT_EQ(service_->Upgrade(path, db.get(), 0), -1) << c.name;
    EXPECT_NE(service_->lastError.find(c.reason), std::string::npos) << c.name << ": " << service_->lastError;
    EXPECT_FALSE(db->TableExists("U")) << c.name;
    EXPECT_FALSE(db->InTransaction()) << c.name;
  }
  // An absent file and a null database are answered with -1 as well.
  EXPECT_EQ(service_->Upgrade(dir.File("missing.xml"), db.get(), 0), -1);
  EXPECT_EQ(service_->Upgrade(Script("fine.xml", std::string(kHeader) + "<upgrade/>"), nullptr, 0), -1);
}

// Upgrade must neither commit nor roll back a transaction it finds open. The table it made
// therefore vanishes with the caller's Rollback.
TEST_F(HostUpgradeTest, Upgrade_InsideAnOpenTransaction_IsUndoneWithIt) {
  std::string path = Script("ok.xml", std::string(kHeader) +
                                          "<upgrade><statement>CREATE TABLE U (ID INTEGER)</statement></upgrade>");
  db->BeginTrans();
  EXPECT_EQ(service_->Upgrade(path, db.get(), 0), 1);
  EXPECT_TRUE(db->InTransaction());
  db->Rollback();
  EXPECT_FALSE(db->TableExists("U"));
}

TEST_F(HostUpgradeTest, WriteParam_ReplacesEveryRowOfTheTypeWithOne) {
  auto funcs = vv::Make<vvhost::BusinFuncs>();
  funcs->db = db;
  ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL(
      "INSERT INTO CSB (CSLX, CSZ) VALUES ('VERSION', 'V1'), ('VERSION', 'V2'), ('OTHER', 'x')"));
  // The value carries a quote and a second command. It must be stored as plain text, so WriteParam
  // may not let it end the SQL literal; the reads of CSB below would fail if the table were
  // dropped.
  EXPECT_TRUE(funcs->WriteParam("VERSION", "07400100010000", "2.2.0'; DROP TABLE CSB; --", "[扣缴]版本号"));
  EXPECT_EQ(Scalar("SELECT count(*) FROM CSB WHERE CSLX = 'VERSION'"), "1");
  EXPECT_EQ(Scalar("SELECT ZXTDM || '|' || CSZ || '|' || CSMS FROM CSB WHERE CSLX = 'VERSION'"),
            "07400100010000|2.2.0'; DROP TABLE CSB; --|[扣缴]版本号");
  EXPECT_EQ(Scalar("SELECT CSZ FROM CSB WHERE CSLX = 'OTHER'"), "x");
}

TEST_F(HostUpgradeTest, WriteParam_Failing_AnswersFalseAndKeepsTheRows) {
  auto funcs = vv::Make<vvhost::BusinFuncs>();
  EXPECT_FALSE(funcs->WriteParam("VERSION", "c", "v", "d")) << "no database";
  EXPECT_FALSE(funcs->lastError.empty());

  funcs->db = db;
  // The row goes in before the trigger exists, since the trigger aborts every later insert into
  // CSB. WriteParam then fails after its delete, and V1 survives only if both steps share one
  // transaction.
  ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL(
      "INSERT INTO CSB (CSLX, CSZ) VALUES ('VERSION', 'V1');"
      "CREATE TRIGGER CSB_NO_INSERT BEFORE INSERT ON CSB BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_FALSE(funcs->WriteParam("VERSION", "c", "V2", "d"));
  EXPECT_NE(funcs->lastError.find("refused"), std::string::npos) << funcs->lastError;
  EXPECT_EQ(Scalar("SELECT CSZ FROM CSB WHERE CSLX = 'VERSION'"), "V1") << "the delete is undone too";
  EXPECT_FALSE(db->InTransaction());
}

}  // namespace
