/*
 * Runs the manager of the single CZYXXB record against a real database file, a platform with a
 * known password key and a clock that stands still. The fixture publishes these on the host's
 * global access object, and a manager made afterwards loads the row at once, so a test prepares
 * the table first and makes the manager second. From then on the record lives twice, in memory and
 * in the table: setters change the first, SaveUserInfo and SavePassword carry parts of it to the
 * second, and InitCZYXX reads it back. The tests compare both sides, together with the last error,
 * which stays as it was until something writes a new one.
 */
#include "config/czy_xx_mgr_impl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/clock.h"
#include "frame/error_codes.h"
#include "frame/host/global_access_intf.h"
#include "hostapp/database.h"
#include "hostapp/password_encoder.h"
#include "hostapp/platform_manager.h"
#include "support/gbk.h"
#include "support/md5.h"
#include "tests/common/fixed_clock.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;
using vv::TCZYManager;
using vvhost::Debugger;

// Both the platform and Encoded() take this key and the round count below. If the two sides
// differed in either, the stored passwords would no longer equal the expected ones.
constexpr const char* kKey = "test-installation-key";
// Few rounds keep the many encodings of these tests fast; the form is the same kind.
constexpr int kIterations = 1000;
// Compared as a whole with the stored message, so a change of wording or punctuation in the
// manager has to be repeated here.
constexpr const char* kDatabaseFailure = "执行数据库操作失败，请联系服务商。";

// A fixed clock, so that the update time a save writes is known.
// The shared fixed clock, standing at 2024-03-05 14:30:15.
struct FixedClock final : vvtest::FixedClock {
  // A date-time value counts days with the time as the fraction, so date and time are simply
  // added, and adding 1.0 to now later moves the clock by exactly one day.
  FixedClock() : vvtest::FixedClock(vv::EncodeDate(2024, 3, 5) + vv::EncodeTime(14, 30, 15)) {}
};

// A host with a real database file (its base schema holds CZYXXB) and the host's
// platform under a known password key.
class CZYManagerTest : public vvtest::FrameTest {
 protected:
  // The base set-up comes first because the host must be there before its db and platform are
  // filled in. All services are in place before a test makes its manager, whose constructor
  // already reads the table.
  void SetUp() override {
    FrameTest::SetUp();
    std::string error;
    db_ = vvhost::Database::Open(dir_.File("data.db"), error);
    ASSERT_TRUE(db_) << error;
    platform_ = vv::Make<vvhost::PlatformManager>();
    platform_->SetPasswordKey(kKey);
    platform_->SetPasswordIterations(kIterations);
    host().Global().db = db_;
    host().Global().platform = platform_;
    vv::SetClock(&clock_);
  }
  // The global clock pointer refers to a member of this fixture, so it is taken back before the
  // fixture goes; otherwise it would dangle into the next test.
  void TearDown() override {
    vv::SetClock(nullptr);
    FrameTest::TearDown();
  }

  // Construction loads the row, so rows a test wants loaded must be inserted before this call.
  // Later changes to the table need InitCZYXX or another manager.
  ComPtr<TCZYManager> NewManager() { return vv::Make<TCZYManager>(); }

  // Returns void because ASSERT_TRUE leaves the function with a plain return. It leaves this
  // helper alone: a failed statement marks the test as failed, but the test body runs on.
  void Exec(const std::string& sql) {
    auto cmd = db_->NewCommand(nullptr);
    ASSERT_TRUE(cmd->ExecSQL(sql)) << cmd->GetLastError();
  }
  // The stored row's column as text ("<NULL>" for SQL NULL), "<no row>" without one.
  std::string Column(const std::string& column) {
    // The argument is pasted into the SELECT, so an expression such as count(*) works as well as a
    // column name. There is no WHERE, and the first row is read, which suits a table that holds
    // one record. A failed query comes back as text and so shows up in the comparison that uses
    // it.
    auto q = db_->NewQuery(nullptr);
    if (!q->OpenSQL("SELECT " + column + " FROM CZYXXB")) return "<failed: " + q->GetLastError() + ">";
    if (q->Eof()) return "<no row>";
    auto v = q->GetFields()->Get(0);
    return v->IsNull() ? "<NULL>" : v->AsString();
  }
  // An aggregate gives a row even for an empty table, so the result is then 0. With the table
  // dropped, Column returns its failure text and stoi throws.
  int RowCount() { return std::stoi(Column("count(*)")); }
  // The form the host stores for text, as the platform makes it from GBK bytes.
  static std::string Encoded(const std::string& text) {
    // The text is turned into GBK before encoding, since the tests expect the manager's passwords
    // to be encoded from those bytes. Comparing for equality works because the same key, bytes and
    // rounds give the same form again.
    return vvhost::EncodePasswordBytes(kKey, vv::ToGbk(text).bytes, kIterations);
  }

  static int Code(TCZYManager& m) { return m.GetLastError()->GetErrorCode(); }
  static std::string Msg(TCZYManager& m) { return m.GetLastError()->GetErrorMsg(); }

  // Members are destroyed in reverse order, so the directory declared first outlives the fixture's
  // own reference to the database file inside it.
  vvtest::TempDir dir_;
  ComPtr<vvhost::Database> db_;
  ComPtr<vvhost::PlatformManager> platform_;
  FixedClock clock_;
};

// --- the record when made ---------------------------------------------------------------------------

TEST_F(CZYManagerTest, Construct_EmptyTable_FieldsEmptyAndNoRow) {
  // A table without a row is a normal start and no failure: the error code stays 0, and RowExists
  // alone tells the two cases apart.
  auto m = NewManager();
  EXPECT_FALSE(m->RowExists());
  for (const char* name : {"XM", "SJ", "GDDH", "GW", "LXDZ", "MM", "WYSBH", "YHM", "QQ", "GWZZ"})
    EXPECT_EQ(m->GetPropTextByName(name), "") << name;
  EXPECT_FALSE(m->GetSFQY());
  EXPECT_FALSE(m->GetSFJZMM());
  EXPECT_EQ(Code(*m), 0);
}

TEST_F(CZYManagerTest, Construct_StoredRow_LoadsEveryColumn) {
  Exec("INSERT INTO CZYXXB(XM, SJ, GDDH, GW, LXDZ, MM, SFQY, SFJZMM, GXBZ, GXSJ, WYSBH, QQ, GWZZ) VALUES("
       "'张三', '13800138000', '010-12345678', '04', '北京市', 'ABC', 1, 0, 3, '2023-01-02 03:04:05', "
       "'W1', '12345', '记账')");
  auto m = NewManager();
  EXPECT_TRUE(m->RowExists());
  EXPECT_EQ(m->GetXM(), "张三");
  EXPECT_EQ(m->GetSJ(), "13800138000");
  EXPECT_EQ(m->GetGDDH(), "010-12345678");
  // The column holds the code '04', while the getter answers with the post's name. Column("GW")
  // and GetGW() therefore differ for the same record.
  EXPECT_EQ(m->GetGW(), "会计");
  EXPECT_EQ(m->GetLXDZ(), "北京市");
  EXPECT_EQ(m->GetMM(), "ABC");
  EXPECT_TRUE(m->GetSFQY());
  EXPECT_FALSE(m->GetSFJZMM());
  EXPECT_EQ(m->GetGXBZ(), 3);
  EXPECT_EQ(vv::FormatDateTime("yyyy-mm-dd hh:nn:ss", m->GetGXSJ()), "2023-01-02 03:04:05");
  EXPECT_EQ(m->GetWYSBH(), "W1");
  EXPECT_EQ(m->GetQQ(), "12345");
  EXPECT_EQ(m->GetGWZZ(), "记账");
}

TEST_F(CZYManagerTest, Construct_NoTable_LeavesFieldsEmptyAndTheDatabaseFailure) {
  Exec("DROP TABLE CZYXXB");
  // A failed load does not stop construction. The caller learns of it from the last error, here a
  // database failure, because the query itself was refused.
  auto m = NewManager();
  EXPECT_FALSE(m->RowExists());
  EXPECT_EQ(m->GetXM(), "");
  EXPECT_EQ(Code(*m), vv::kErrDatabase);
  EXPECT_EQ(Msg(*m), kDatabaseFailure);
  EXPECT_EQ(m->InitCZYXX(), -1);
}

TEST_F(CZYManagerTest, Construct_NoDatabase_ReportsTheExceptionAndStillMakesTheManager) {
  // Without a database service the load ends in an exception instead of a refused statement, which
  // gives another error code and a message that starts with the operation's name.
  host().Global().db = nullptr;
  auto m = NewManager();
  EXPECT_EQ(Code(*m), vv::kErrException);
  // rfind with position 0 can match at the very start alone, so this reads as "starts with". The
  // rest of the message belongs to the exception and is left open.
  EXPECT_EQ(Msg(*m).rfind("[TCZYManager.InitCZYXX]", 0), 0u) << Msg(*m);
  EXPECT_EQ(m->GetXM(), "");
}

TEST_F(CZYManagerTest, InitCZYXX_AfterTheRowWentAway_KeepsTheFieldsAndTheNextSaveInserts) {
  Exec("INSERT INTO CZYXXB(XM, SJ, GW, MM, SFQY) VALUES('张三', '13800138000', '03', 'ABC', 1)");
  auto m = NewManager();
  ASSERT_TRUE(m->RowExists());
  Exec("DELETE FROM CZYXXB");
  // Finding no row counts as success. The reload just turns RowExists off and leaves the fields,
  // and that flag is what makes the next save insert instead of update.
  EXPECT_EQ(m->InitCZYXX(), 0);
  EXPECT_FALSE(m->RowExists());
  EXPECT_EQ(m->GetXM(), "张三");
  EXPECT_EQ(m->GetGW(), "财务主管");
  EXPECT_EQ(m->GetMM(), "ABC");
  EXPECT_TRUE(m->GetSFQY());
  // An update without a row would write nothing; the record must be inserted.
  ASSERT_EQ(m->SaveUserInfo(), 0) << Msg(*m);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Column("XM"), "张三");
  // Memory still holds 'ABC', yet the new row has no password: SaveUserInfo leaves MM out, and
  // SavePassword is the call that writes it.
  EXPECT_EQ(Column("MM"), "<NULL>");
}

TEST_F(CZYManagerTest, InitCZYXX_Again_TakesTheRowAsItIsNow) {
  Exec("INSERT INTO CZYXXB(XM, GW, SFQY, SFJZMM) VALUES('张三', '01', 0, 1)");
  auto m = NewManager();
  // Each changed value differs from the one loaded, so a field that the reload forgot would show
  // its old value below. GW goes from '01' to '99', which reads back as a name again.
  Exec("UPDATE CZYXXB SET XM = '李四', GW = '99', SFQY = 1, SFJZMM = 0");
  EXPECT_EQ(m->GetXM(), "张三") << "nothing reloads on its own";
  EXPECT_EQ(m->InitCZYXX(), 0);
  EXPECT_EQ(m->GetXM(), "李四");
  EXPECT_EQ(m->GetGW(), "其他");
  EXPECT_TRUE(m->GetSFQY());
  EXPECT_FALSE(m->GetSFJZMM());
}

// The three operations that reach the database trace their names, and an
// exception in any of them is logged and stored as "[TCZYManager.Name]message".
TEST_F(CZYManagerTest, GuardedOperations_TraceTheirNamesAndReportAnExceptionWithItsName) {
  // The lambdas capture nothing and so convert to plain function pointers, which lets one loop
  // drive operations with different arguments.
  struct Case {
    const char* name;
    int (*run)(TCZYManager&);
  } cases[] = {
      {"TCZYManager.InitCZYXX", [](TCZYManager& m) { return m.InitCZYXX(); }},
      {"TCZYManager.SavePassword", [](TCZYManager& m) { return m.SavePassword("abcdefg1"); }},
      {"TCZYManager.SaveUserInfo", [](TCZYManager& m) { return m.SaveUserInfo(); }},
  };
  // Made while the database is still there, so the constructor succeeds and the errors seen in the
  // loop come from the operations themselves.
  auto m = NewManager();
  host().Global().db = nullptr;  // the host's database service is gone
  for (const Case& c : cases) {
    // The trace is emptied on each turn because the lists below are compared whole: exactly one
    // enter, one leave and one log line per operation. Lines left from the previous case would
    // break that.
    debugger().ClearLines();
    EXPECT_EQ(c.run(*m), -1) << c.name;
    const std::string prefix = std::string("[") + c.name + "]";
    EXPECT_EQ(Code(*m), vv::kErrException) << c.name;
    EXPECT_EQ(Msg(*m).rfind(prefix, 0), 0u) << c.name << ": " << Msg(*m);
    EXPECT_GT(Msg(*m).size(), prefix.size()) << c.name << ": the exception's message follows";
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter), std::vector<std::string>{c.name}) << c.name;
    // The leave line is expected although the operation ended in an exception, so the trace has to
    // be closed on that path too.
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kLeave), std::vector<std::string>{c.name}) << c.name;
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW), std::vector<std::string>{Msg(*m)}) << c.name;
    EXPECT_FALSE(m->RowExists()) << c.name;
    // The failed SavePassword must not leave its encoded form in memory, or the record would claim
    // a password that the table does not have.
    EXPECT_EQ(m->GetMM(), "") << c.name;
  }
}

// --- published properties ---------------------------------------------------------------------------

TEST_F(CZYManagerTest, PublishedProperties_InOrderWithReadOnlyOnesAndTypes) {
  // The order matters as well as the names, because callers can reach a property by its index. A
  // property put in the middle shifts the ones after it.
  const std::vector<std::string> names = {"XM",         "SJ",     "GDDH",      "GW",    "LXDZ", "MM",
                                          "SFQY",       "SFJZMM", "GWNameList", "GWCodeList", "GXBZ",
                                          "GXSJ",       "LastError", "WYSBH",  "YHM",   "QQ",   "GWZZ"};
  auto m = NewManager();
  ASSERT_EQ(m->GetPropCount(), static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(m->GetPropName(static_cast<int>(i)), names[i]);
  for (const vv::PropInfo& p : m->PropList()) {
    const std::string name = p.name;
    const bool readOnly = name == "MM" || name == "GWNameList" || name == "GWCodeList" || name == "LastError";
    // A read-only property is recognised by its missing setter. The comparison works both ways: a
    // listed name with a setter fails, and so does an unlisted name without one.
    EXPECT_EQ(p.set == nullptr, readOnly) << name;
  }
  EXPECT_STREQ(m->FindClassProp("SFQY")->type.name, "Boolean");
  EXPECT_STREQ(m->FindClassProp("GXBZ")->type.name, "Integer");
  EXPECT_STREQ(m->FindClassProp("GXSJ")->type.name, "TDateTime");
  EXPECT_EQ(m->FindClassProp("LastError")->type.kind, vv::TypeKind::kInterface);
  EXPECT_STREQ(m->FindClassProp("XM")->type.name, "WideString");
}

TEST_F(CZYManagerTest, PublishedProperties_EachHasItsDeclaredType) {
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"XM", "WideString"},       {"SJ", "WideString"},         {"GDDH", "WideString"}, {"GW", "WideString"},
      {"LXDZ", "WideString"},     {"MM", "WideString"},         {"SFQY", "Boolean"},    {"SFJZMM", "Boolean"},
      {"GWNameList", "WideString"}, {"GWCodeList", "WideString"}, {"GXBZ", "Integer"},  {"GXSJ", "TDateTime"},
      {"LastError", "IErrorInfo"}, {"WYSBH", "WideString"},     {"YHM", "WideString"},  {"QQ", "WideString"},
      {"GWZZ", "WideString"},
  };
  auto m = NewManager();
  for (const Case& c : cases) {
    const vv::PropInfo* p = m->FindClassProp(c.name);
    // Stops the test when a name is not published, as the next line would otherwise read through a
    // null pointer.
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_STREQ(p->type.name, c.type) << c.name;
  }
}

TEST_F(CZYManagerTest, PropertyText_GWTakesAndShowsTheNameAndMMStaysReadOnly) {
  auto m = NewManager();
  m->SetPropTextByName("GW", "出纳");
  // GetGW answers with the name, so the name is turned back into its code to show that the
  // assignment found a known post.
  EXPECT_EQ(m->GWNameToCode(m->GetGW()), "06");
  EXPECT_EQ(m->GetPropTextByName("GW"), "出纳");
  // Writing a read-only property by its name is ignored: MM keeps its empty value, and no password
  // can be set this way.
  m->SetPropTextByName("MM", "typed");
  EXPECT_EQ(m->GetMM(), "");
  m->SetPropTextByName("GXSJ", "2024-01-02 03:04:05");
  EXPECT_EQ(m->GetPropTextByName("GXSJ"), "2024-01-02 03:04:05");
}

// --- the post table ---------------------------------------------------------------------------------

TEST_F(CZYManagerTest, PostLists_OfferEveryPostButTheClerkEachEndingInCrLf) {
  auto m = NewManager();
  // Both lists run in the same order, so an entry's position links name and code: the third name,
  // 会计, goes with the third code, 04. The last entry ends in CR LF too, which leaves an empty
  // piece after it when the text is split there.
  EXPECT_EQ(m->GetGWNameList(), "人事\r\n财务主管\r\n会计\r\n企业主\r\n出纳\r\n其他\r\n");
  EXPECT_EQ(m->GetGWCodeList(), "01\r\n03\r\n04\r\n05\r\n06\r\n99\r\n");
  EXPECT_EQ(m->GetPropTextByName("GWCodeList"), m->GetGWCodeList());
}

TEST_F(CZYManagerTest, PostConversions_TheClerkAndUnknownNamesAndCodes) {
  // 办税员 with code 02 is not offered in the lists but still converts, so a record that already
  // holds it stays readable. An unknown name or code gives an empty text.
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {{"人事", "01"}, {"办税员", "02"}, {"财务主管", "03"}, {"其他", "99"}, {"门卫", ""}, {"", ""}};
  auto m = NewManager();
  for (const Case& c : cases) {
    EXPECT_EQ(m->GWNameToCode(c.name), c.code) << c.name;
    m->SetGW(c.name);
    // The setter keeps a code and the getter makes the name from it, so an unknown name is lost:
    // after 门卫 the post reads as empty, not as the text that was given.
    EXPECT_EQ(m->GetGW(), c.code[0] ? c.name : "") << c.name;
  }
  EXPECT_EQ(m->GWCodeToName("07"), "");
}

TEST_F(CZYManagerTest, SetGW_UnknownName_StoresNoCodeAndVerifyStopsAtGW) {
  auto m = NewManager();
  // A valid mobile number is set so that the post is the check that fails. The name stays empty,
  // which this set of checks accepts.
  m->SetSJ("13800138000");
  m->SetGW("门卫");
  // A marker no field is called, which shows whether the out argument was written at all.
  std::string field = "none";
  EXPECT_EQ(m->VerifyUserInfo(field), -1);
  EXPECT_EQ(field, "GW");
  EXPECT_EQ(Msg(*m), "岗位不能为空！");
  EXPECT_EQ(Code(*m), 1);
}

TEST_F(CZYManagerTest, SetSFQY_OnClearsRememberPasswordOffLeavesIt) {
  auto m = NewManager();
  m->SetSFJZMM(true);
  // Off comes first: it must leave the remembered-password flag alone. Turning SFQY on afterwards
  // clears that flag.
  m->SetSFQY(false);
  EXPECT_TRUE(m->GetSFJZMM());
  m->SetSFQY(true);
  EXPECT_TRUE(m->GetSFQY());
  EXPECT_FALSE(m->GetSFJZMM());
  // SFQY is already true at this point, so the clearing expected below belongs to setting it to
  // true again, not just to a change from false to true.
  m->SetSFJZMM(true);
  m->SetPropTextByName("SFQY", "1");  // the property goes through the same setter
  EXPECT_FALSE(m->GetSFJZMM());
}

// --- the password rule ------------------------------------------------------------------------------

TEST_F(CZYManagerTest, CheckPasswordRule_LengthInGbkBytesAndAtLeastTwoClasses) {
  // Length is counted in GBK bytes, 8 to 20 inclusive, and the classes are letters, digits and
  // symbols. A Chinese character makes two bytes that both count as symbols: 密码密码 is 8 bytes, long
  // enough but of one class, and a 1 after it makes 9 bytes of two classes. Eleven such characters
  // are 22 bytes and too long.
  struct Case {
    const char* name;
    const char* password;
    bool passes;
  } cases[] = {
      {"seven bytes", "abcde12", false},
      {"eight bytes, letters and digit", "abcdefg1", true},
      {"twenty bytes", "abcdefghij0123456789", true},
      {"twenty-one bytes", "abcdefghij0123456789x", false},
      {"eight letters alone", "abcdefgh", false},
      {"eight digits alone", "12345678", false},
      {"eight symbols alone", "!@#$%^&*", false},
      {"letters and a symbol", "abcdefg!", true},
      {"digits and a symbol", "1234567_", true},
      {"four Chinese characters: eight symbol bytes", "密码密码", false},
      {"four Chinese characters and a digit", "密码密码1", true},
      {"eleven Chinese characters: 22 bytes", "一二三四五六七八九十百", false},
      {"empty", "", false},
  };
  auto m = NewManager();
  for (const Case& c : cases) {
    // 77 is a marker that the rule does not set itself. Finding it again after a pass shows that
    // success does not reset the last error, so callers must go by the return value.
    m->GetLastError()->SetError(77, "before");
    const int result = m->CheckPasswordRule(c.password);
    EXPECT_EQ(result, c.passes ? 0 : -1) << c.name;
    if (c.passes) {
      EXPECT_EQ(Code(*m), 77) << c.name << ": a pass leaves the record";
    } else {
      EXPECT_EQ(Code(*m), 1) << c.name;
      EXPECT_EQ(Msg(*m), vv::kPasswordRuleMsg) << c.name;
    }
  }
}

TEST_F(CZYManagerTest, Checks_WriteNoTraceLines) {
  auto m = NewManager();
  // A password is stored first so that the checks below meet both a match and a mismatch. The save
  // writes trace lines of its own, hence the clearing after it.
  ASSERT_EQ(m->SavePassword("abcdefg1"), 0);
  debugger().ClearLines();
  m->CheckPasswordRule("abcdefg1");
  m->CheckPasswordRule("short");
  m->CheckPassword("abcdefg1");
  m->CheckPassword("wrong");
  EXPECT_TRUE(debugger().Lines().empty());
}

// --- saving and checking the password --------------------------------------------------------------

TEST_F(CZYManagerTest, SavePassword_EmptyTable_InsertsTheRecordWithTheEncodedFormOfTheGbkBytes) {
  auto m = NewManager();
  // The fields are set in memory alone here. As there is no row yet, the password save has to
  // insert one and takes most of these values with it.
  m->SetXM("李四");
  m->SetSJ("13900139000");
  m->SetGW("会计");
  m->SetSFQY(true);
  m->SetGXBZ(2);
  m->SetGXSJ(vv::EncodeDate(2022, 6, 7));
  m->SetQQ("999");
  ASSERT_EQ(m->SavePassword("密码abc1"), 0) << Msg(*m);
  EXPECT_TRUE(m->RowExists());
  EXPECT_EQ(m->GetMM(), Encoded("密码abc1"));
  // For text beyond ASCII the GBK and UTF-8 bytes differ, so this catches a save that skipped the
  // conversion. With a plain ASCII password the two forms would be equal and prove nothing.
  EXPECT_NE(m->GetMM(), vvhost::EncodePasswordBytes(kKey, "密码abc1", kIterations)) << "the UTF-8 bytes were encoded";
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Column("MM"), Encoded("密码abc1"));
  EXPECT_EQ(Column("XM"), "李四");
  EXPECT_EQ(Column("GW"), "04");
  EXPECT_EQ(Column("SFQY"), "1");
  EXPECT_EQ(Column("SFJZMM"), "0");
  EXPECT_EQ(Column("GXBZ"), "2");
  EXPECT_EQ(Column("GXSJ"), "2022-06-07 00:00:00") << "the update time is not renewed";
  // QQ was set to 999 above and still comes out NULL: the insert made by a password save leaves
  // these three columns out. SaveUserInfo does write them.
  for (const char* column : {"WYSBH", "QQ", "GWZZ"}) EXPECT_EQ(Column(column), "<NULL>") << column;
}

TEST_F(CZYManagerTest, CheckPassword_AcceptsBothStoredFormsAndRefusesAnotherPassword) {
  // A stored password may have been encoded from the password itself or from the MD5 text of its
  // GBK bytes. The check has to accept either, as the stored text does not show which it is.
  struct Case {
    const char* name;
    std::string stored;
  } cases[] = {
      {"stored from the password", Encoded("Secret#1")},
      {"stored from its MD5 text", vvhost::EncodePasswordBytes(kKey, vv::Md5Hex(vv::ToGbk("Secret#1").bytes), kIterations)},
  };
  for (const Case& c : cases) {
    Exec("DELETE FROM CZYXXB");
    Exec("INSERT INTO CZYXXB(XM, MM) VALUES('x', '" + c.stored + "')");
    // Made anew for each case because a manager compares with the form it loaded, and the row has
    // just been replaced.
    auto m = NewManager();
    EXPECT_EQ(m->CheckPassword("Secret#1"), 0) << c.name;
    EXPECT_EQ(m->CheckPassword("Secret#2"), -1) << c.name;
    EXPECT_EQ(Code(*m), 1) << c.name;
    EXPECT_EQ(Msg(*m), vv::kWrongPasswordMsg) << c.name;
    EXPECT_EQ(m->CheckPassword("secret#1"), -1) << c.name << ": letter case counts";
  }
}

TEST_F(CZYManagerTest, CheckPassword_ChinesePassword_MatchesOnItsGbkBytes) {
  auto m = NewManager();
  ASSERT_EQ(m->SavePassword("口令密码9"), 0);
  // A fresh manager reads the form from the table, so the match does not rest on what the saving
  // manager still has in memory. The refused password differs in its last digit alone.
  EXPECT_EQ(NewManager()->CheckPassword("口令密码9"), 0);
  EXPECT_EQ(NewManager()->CheckPassword("口令密码8"), -1);
}

TEST_F(CZYManagerTest, CheckPassword_EmptyStoredPassword_MatchesNothingEvenWhenTheHostEncodesNothing) {
  // When the platform gives no encoded form, the check is left with an empty text, which would
  // equal an empty stored password. Without a separate refusal of empty stored passwords, any
  // input would then be accepted.
  struct Case {
    const char* name;
    const char* key;
    const char* mm;
  } cases[] = {
      {"MM NULL, a platform that encodes", kKey, "NULL"},
      {"MM NULL, a platform that cannot encode", "", "NULL"},
      {"MM empty, a platform that cannot encode", "", "''"},
  };
  for (const Case& c : cases) {
    Exec("DELETE FROM CZYXXB");
    Exec(std::string("INSERT INTO CZYXXB(XM, MM) VALUES('x', ") + c.mm + ")");
    // The fixture and the host share this platform object, so the new key takes effect at once. It
    // is set on every turn and does not carry over from the case before.
    platform_->SetPasswordKey(c.key);
    auto m = NewManager();
    ASSERT_EQ(m->GetMM(), "") << c.name;
    EXPECT_EQ(m->CheckPassword(""), -1) << c.name;
    EXPECT_EQ(m->CheckPassword("abcdefg1"), -1) << c.name;
    EXPECT_EQ(Msg(*m), vv::kWrongPasswordMsg) << c.name;
  }
}

TEST_F(CZYManagerTest, SavePassword_RowExists_WritesOnlyMM) {
  Exec("INSERT INTO CZYXXB(XM, SJ, GW, SFQY, GXBZ, GXSJ, QQ) "
       "VALUES('张三', '13800138000', '04', 0, 1, '2023-01-02 03:04:05', '123')");
  auto m = NewManager();
  // These edits stay in memory. With a row in the table, SavePassword updates MM alone, and it
  // takes a SaveUserInfo to store the rest.
  m->SetXM("改过的名字");
  m->SetSJ("13900000000");
  m->SetGW("出纳");
  m->SetSFQY(true);
  m->SetGXBZ(9);
  m->SetQQ("999");
  ASSERT_EQ(m->SavePassword("abcdefg1"), 0) << Msg(*m);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Column("MM"), Encoded("abcdefg1"));
  // Every other column as it was before the save.
  const std::pair<const char*, const char*> kept[] = {
      {"XM", "张三"}, {"SJ", "13800138000"}, {"GW", "04"}, {"SFQY", "0"},
      {"GXBZ", "1"}, {"GXSJ", "2023-01-02 03:04:05"}, {"QQ", "123"},
  };
  for (const auto& [column, value] : kept) EXPECT_EQ(Column(column), value) << column;
  EXPECT_EQ(m->GetXM(), "改过的名字") << "the record in memory stays as set";
}

TEST_F(CZYManagerTest, SavePassword_PlatformGivesNoEncodedForm_FailsAndStoresNothing) {
  platform_->SetPasswordKey("");
  auto m = NewManager();
  EXPECT_EQ(m->SavePassword("abcdefg1"), -1);
  EXPECT_EQ(Code(*m), vv::kErrException);
  // Having no encoded form is reported as an exception, hence the operation's name in front. It
  // happens before anything is written, so both the table and the record stay as they were.
  EXPECT_EQ(Msg(*m), std::string("[TCZYManager.SavePassword]") + vv::kNoEncodedPasswordMsg);
  EXPECT_EQ(m->GetMM(), "");
  EXPECT_FALSE(m->RowExists());
  EXPECT_EQ(RowCount(), 0);
}

TEST_F(CZYManagerTest, SavePassword_NothingSecretReachesTheTraceOrTheLog) {
  auto m = NewManager();
  ASSERT_EQ(m->SavePassword("Visible#9"), 0);
  EXPECT_EQ(m->CheckPassword("Visible#9"), 0);
  EXPECT_EQ(m->CheckPassword("Visible#8"), -1);
  // Makes the second save fail at the database, so that the lines logged on failure are searched
  // too. It uses the same password as the first save and so has the same encoded form, the one
  // GetMM still returns below.
  Exec("DROP TABLE CZYXXB");
  EXPECT_EQ(m->SavePassword("Visible#9"), -1);
  // Nor the platform's own record of the calls it served.
  ASSERT_FALSE(platform_->Calls().empty());
  // The assertion before this loop makes sure there are calls to look at; with an empty list the
  // loop would pass without checking anything.
  for (const vvhost::PlatformCall& call : platform_->Calls())
    EXPECT_EQ(call.Text().find("Visible"), std::string::npos) << call.Text();
  for (const Debugger::Line& line : debugger().Lines()) {
    EXPECT_EQ(line.text.find("Visible"), std::string::npos) << line.text;
    // Relies on GetMM not being empty, which the first save ensures: an empty text is found in any
    // line and would fail the comparison.
    EXPECT_EQ(line.text.find(m->GetMM()), std::string::npos) << line.text;
    EXPECT_EQ(line.info.find(m->GetMM()), std::string::npos) << line.info;
  }
}

TEST_F(CZYManagerTest, SavePassword_DatabaseFailure_ChangesNothingInMemory) {
  // Made before the table is dropped, so the error checked below comes from the save and not from
  // the constructor.
  auto m = NewManager();
  Exec("DROP TABLE CZYXXB");
  EXPECT_EQ(m->SavePassword("abcdefg1"), -1);
  EXPECT_EQ(Code(*m), vv::kErrDatabase);
  EXPECT_EQ(Msg(*m), kDatabaseFailure);
  // The encoded form goes into memory only after the database has taken it, so a refused save
  // leaves no password that exists nowhere else.
  EXPECT_EQ(m->GetMM(), "");
  EXPECT_FALSE(m->RowExists());
}

// --- saving the record ------------------------------------------------------------------------------

TEST_F(CZYManagerTest, SaveUserInfo_InsertsThenUpdatesTheOneRowAndSavePasswordTouchesOnlyMM) {
  auto m = NewManager();
  // The apostrophes here and in the address would end an SQL literal early if a value were pasted
  // in unescaped, so reading them back whole covers how the values are passed.
  m->SetXM("O'Brien 王");
  m->SetSJ("13800138000");
  m->SetGDDH("021-87654321");
  m->SetGW("办税员");
  m->SetLXDZ("上海市'浦东'");
  m->SetSFJZMM(true);
  m->SetWYSBH("U-1");
  m->SetQQ("10001");
  m->SetGWZZ("报税");
  m->SetYHM("not stored");

  // Insert: MM NULL, the update time now.
  ASSERT_EQ(m->SaveUserInfo(), 0) << Msg(*m);
  EXPECT_TRUE(m->RowExists());
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Column("MM"), "<NULL>");
  EXPECT_EQ(Column("XM"), "O'Brien 王");
  EXPECT_EQ(Column("LXDZ"), "上海市'浦东'");
  EXPECT_EQ(Column("GW"), "02");
  EXPECT_EQ(Column("SFJZMM"), "1");
  // The insert takes its time from the clock and not from GXSJ in memory, which was not set here.
  // SavePassword, in contrast, stores the time as it finds it.
  EXPECT_EQ(Column("GXSJ"), "2024-03-05 14:30:15");
  EXPECT_EQ(Column("GWZZ"), "报税");

  // A later password updates MM alone.
  ASSERT_EQ(m->SavePassword("abcdefg1"), 0);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Column("MM"), Encoded("abcdefg1"));
  EXPECT_EQ(Column("XM"), "O'Brien 王");

  // Update: every field but MM, the time renewed.
  clock_.now += 1.0;
  // The clock now stands one day later, which gives 2024-03-06 with the same time of day in the
  // row.
  m->SetXM("赵六");
  m->SetQQ("20002");
  // This also turns off SFJZMM, set to true before the insert, which is why that column is
  // expected to be 0 after the update.
  m->SetSFQY(true);
  ASSERT_EQ(m->SaveUserInfo(), 0) << Msg(*m);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Column("XM"), "赵六");
  EXPECT_EQ(Column("QQ"), "20002");
  EXPECT_EQ(Column("SFQY"), "1");
  EXPECT_EQ(Column("SFJZMM"), "0");
  EXPECT_EQ(Column("GXSJ"), "2024-03-06 14:30:15");
  EXPECT_EQ(Column("MM"), Encoded("abcdefg1"));

  // What a new manager reads back.
  auto again = NewManager();
  EXPECT_EQ(again->GetXM(), "赵六");
  EXPECT_EQ(again->GetGW(), "办税员");
  EXPECT_EQ(again->GetLXDZ(), "上海市'浦东'");
  // YHM was set before the first save but has no place in the row, so it is gone once the record
  // is read by another manager.
  EXPECT_EQ(again->GetYHM(), "");
  EXPECT_EQ(again->CheckPassword("abcdefg1"), 0);
}

TEST_F(CZYManagerTest, SaveUserInfo_DatabaseFailure_KeepsTheRenewedTimeAndNoRow) {
  auto m = NewManager();
  Exec("DROP TABLE CZYXXB");
  EXPECT_EQ(m->SaveUserInfo(), -1);
  EXPECT_EQ(Code(*m), vv::kErrDatabase);
  EXPECT_EQ(Msg(*m), kDatabaseFailure);
  EXPECT_FALSE(m->RowExists());
  // The time is renewed before the write and not put back when the write fails, unlike the
  // password after a failed SavePassword. The exact comparison holds because the clock does not
  // move.
  EXPECT_EQ(m->GetGXSJ(), clock_.now);
}

// --- the field checks -------------------------------------------------------------------------------

TEST_F(CZYManagerTest, VerifyUserInfo_FixedTelephoneRule) {
  // The text is split at the first dash. For 010-1234-5678 the area code is 010 and the rest,
  // 1234-5678, has 9 characters with its dash, within 7 to 12. Without a dash the whole must have
  // 10 to 16 characters and start with 0. Blanks alone count as empty, but a blank before a number
  // is an illegal character, since nothing is trimmed.
  struct Case {
    const char* name;
    const char* gddh;
    const char* message;  // "" passes
  } cases[] = {
      {"empty", "", ""},
      {"blanks alone", "   ", ""},
      {"area code of three, number of eight", "010-12345678", ""},
      {"area code of four, number of seven", "0571-1234567", ""},
      {"eleven digits from 0", "01012345678", ""},
      {"ten digits from 0", "0101234567", ""},
      {"sixteen digits", "0123456789012345", ""},
      {"further dashes count in the rest", "010-1234-5678", ""},
      {"ten digits from 1", "1012345678", "固定电话开头应为0"},
      {"a blank inside", "010 12345678", "固定电话只能由数字和'-'组成"},
      {"a letter", "010-1234567a", "固定电话只能由数字和'-'组成"},
      {"a leading blank is not trimmed", " 0101234567", "固定电话只能由数字和'-'组成"},
      {"area code of one", "0-12345678", "固定电话区号只能由3-4位数字组成"},
      {"area code of five", "01234-1234567", "固定电话区号只能由3-4位数字组成"},
      {"ends with its first dash", "010-", "固定电话地区号码只能由7-12位数字组成"},
      {"rest of six", "010-123456", "固定电话地区号码只能由7-12位数字组成"},
      {"rest of thirteen", "010-1234567890123", "固定电话地区号码只能由7-12位数字组成"},
      {"nine digits", "010123456", "固定电话号码长度应介于10-16位"},
      {"seventeen digits", "01234567890123456", "固定电话号码长度应介于10-16位"},
  };
  auto m = NewManager();
  // Mobile and post are made valid so that the fixed telephone alone decides the result of each
  // case.
  m->SetSJ("13800138000");
  m->SetGW("人事");
  for (const Case& c : cases) {
    m->SetGDDH(c.gddh);
    m->GetLastError()->SetError(77, "before");
    std::string field = "none";
    const int result = m->VerifyUserInfo(field);
    // The rule is also called directly: it returns the message, or an empty text for a pass. The
    // manager is expected to hand on that same message and add the field name and code 1.
    EXPECT_EQ(vv::CheckFixedTelephone(c.gddh), c.message) << c.name;
    if (c.message[0]) {
      EXPECT_EQ(result, -1) << c.name;
      EXPECT_EQ(field, "GDDH") << c.name;
      EXPECT_EQ(Code(*m), 1) << c.name;
      EXPECT_EQ(Msg(*m), c.message) << c.name;
    } else {
      EXPECT_EQ(result, 0) << c.name;
      EXPECT_EQ(field, "none") << c.name << ": a pass leaves the out argument";
      EXPECT_EQ(Code(*m), 77) << c.name << ": a pass leaves the record";
    }
  }
}

TEST_F(CZYManagerTest, VerifyBothSets_NameAndMobileLengthsInGbkBytes) {
  // Both limits count GBK bytes. Ten Chinese characters make 20 and pass as a name, eleven make 22
  // and fail. The mobile number needs 11 bytes and is not checked for digits: 一二三四五a has 5 x 2 + 1
  // = 11 and passes.
  struct Case {
    const char* name;
    const char* xm;
    const char* sj;
    const char* field;  // "" passes
    const char* message;
  } cases[] = {
      {"ten Chinese characters: 20 bytes", "一二三四五六七八九十", "13800138000", "", ""},
      {"eleven Chinese characters: 22 bytes", "一二三四五六七八九十百", "13800138000", "XM", "姓名长度大于20位"},
      {"twenty-one letters", "abcdefghijklmnopqrstu", "13800138000", "XM", "姓名长度大于20位"},
      {"any eleven bytes as mobile", "张三", "一二三四五a", "", ""},
      {"empty mobile", "张三", "", "SJ", "请填写正确的手机号码"},
      {"ten-digit mobile", "张三", "1380013800", "SJ", "请填写正确的手机号码"},
      {"the name is checked first", "一二三四五六七八九十百", "", "XM", "姓名长度大于20位"},
  };
  auto m = NewManager();
  // The post is needed by the first set of checks, QQ and post duty by the second. With all three
  // filled in, both sets can get past the shared checks and be held to the same table.
  m->SetGW("人事");
  m->SetQQ("10001");
  m->SetGWZZ("报税");
  using Verify = int (TCZYManager::*)(std::string&);
  // Member pointers let the same cases run through both sets, so a difference in the shared name
  // and mobile checks shows up here.
  for (Verify verify : {&TCZYManager::VerifyUserInfo, &TCZYManager::VerifyUserInfoNew}) {
    for (const Case& c : cases) {
      m->SetXM(c.xm);
      m->SetSJ(c.sj);
      std::string field = "none";
      const int result = ((*m).*verify)(field);
      EXPECT_EQ(result, c.field[0] ? -1 : 0) << c.name;
      EXPECT_EQ(field, c.field[0] ? c.field : "none") << c.name;
      if (c.field[0]) {
        EXPECT_EQ(Msg(*m), c.message) << c.name;
      }
    }
  }
}

TEST_F(CZYManagerTest, VerifyUserInfoNew_QQAndPostDutyMustBeGiven) {
  // The last case leaves both out to fix the order: the check stops at the first missing field, so
  // the message and field name are those of QQ.
  struct Case {
    const char* name;
    const char* qq;
    const char* gwzz;
    const char* field;
    const char* message;
  } cases[] = {
      {"both given", "10001", "报税", "", ""},
      {"no QQ", "", "报税", "QQ", "请输入QQ"},
      {"no post duty", "10001", "", "GWZZ", "请选择岗位职责"},
      {"neither: QQ first", "", "", "QQ", "请输入QQ"},
  };
  auto m = NewManager();
  m->SetXM("张三");
  m->SetSJ("13800138000");
  m->SetGDDH("bad");  // the second set does not look at the fixed telephone or the post
  for (const Case& c : cases) {
    m->SetQQ(c.qq);
    m->SetGWZZ(c.gwzz);
    // Reset for each case, as a pass leaves the argument untouched and the name from the previous
    // failure would otherwise still stand there.
    std::string field = "none";
    EXPECT_EQ(m->VerifyUserInfoNew(field), c.field[0] ? -1 : 0) << c.name;
    EXPECT_EQ(field, c.field[0] ? c.field : "none") << c.name;
    if (c.field[0]) {
      EXPECT_EQ(Msg(*m), c.message) << c.name;
    }
  }
}

}  // namespace
