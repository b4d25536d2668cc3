// The withholding-agent manager on the working month and the client's
// surroundings: the income month change, the page size, the installed
// sub-applications, the portal mode, the to-do file and the filing deadline (J027),
// each on a real SQLite home through the manager the registry makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/host/sub_app_intf.h"
#include "hostapp/json_bureau.h"
#include "tests/withholding/dkdj_manager_fixture.h"

namespace vvtest {
namespace {

namespace fs = std::filesystem;

// The current company here is the fixture's stored record itself. The derived fixture for the
// to-do file replaces it with a copy, because its tests have to tell the two apart.
class DKDJToDoTest : public DKDJManagerTest {
 protected:
  // The service is looked up again on each call and dereferenced, so a test that takes it away
  // from the host must not use this helper afterwards.
  vvhost::SBInfo& sb() { return *global().sbInfo; }

  // Runs sql on the home's database.
  void Exec(const std::string& sql) {
    vv::ComPtr<vv::IDBCommand> cmd = db().NewCommand(nullptr);
    ASSERT_TRUE(cmd->ExecSQL(sql)) << cmd->GetLastError();
  }
};

// --- the income month --------------------------------------------------------------

TEST_F(DKDJToDoTest, ChangeSDYFToAMonthWithItsRecordLeavesTheTaxpayersAlone) {
  // With a record already stored for the month, the change only selects it. The taxpayers' month
  // is not set, which the count of 0 for SetSDYF checks.
  sb().AddStored("202406", "SB0603");
  EXPECT_EQ(manager->ChangeSDYF("202406", "SB0603"), 0);
  EXPECT_EQ(global().taxNsrManager->Count("SetSDYF"), 0);
  EXPECT_EQ(sb().GetSDYF(), "202406");
  ASSERT_TRUE(sb().current);
  EXPECT_EQ(sb().current->GetSDYF(), "202406");
  EXPECT_EQ(sb().Count("Init"), 1);
}

TEST_F(DKDJToDoTest, ChangeSDYFMakesTheMissingRecordAndAnswersNoEarlierError) {
  // No record exists for 202407, so the first attempt fails. The manager then hands the month to
  // the taxpayers, stores the record and tries again, and only the second outcome reaches the
  // caller. The row counts show that exactly one record was made.
  EXPECT_EQ(manager->ChangeSDYF("202407", "SB0603"), 0);
  EXPECT_EQ(Rows("SELECT * FROM SBZB WHERE KJYWRID=7 AND SDYF='202407' AND BBLB='SB0603'"), 1);
  EXPECT_EQ(Rows("SELECT * FROM SBZB"), 1);
  EXPECT_EQ(global().taxNsrManager->sdyf, "202407");
  EXPECT_EQ(sb().GetSDYF(), "202407");
  ASSERT_TRUE(sb().current);
  EXPECT_EQ(sb().current->GetSDYF() + "/" + sb().current->GetFormCode(), "202407/SB0603");
  // The first attempt's 2002043 does not stay behind a success.
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(ErrorMsg(), "");
  // The second attempt runs with a progress view of its own.
  EXPECT_EQ(global().ui->progressViews.size(), 1u);
}

TEST_F(DKDJToDoTest, ChangeSDYFInTheKORTEditionMakesEveryFormOfTheMonth) {
  global().sysConfig->Set("KORT", true);
  EXPECT_EQ(manager->ChangeSDYF("202407", "SB0603"), 0);
  // The other edition makes three records for the month with a single CreateSBRecord call, where
  // the ordinary path stores only the requested form.
  EXPECT_EQ(Rows("SELECT * FROM SBZB WHERE KJYWRID=7 AND SDYF='202407'"), 3);
  EXPECT_EQ(sb().Count("CreateSBRecord"), 1);
  EXPECT_NE(std::find(sb().Calls().begin(), sb().Calls().end(), "CreateSBRecord(202407, 0, 0)"), sb().Calls().end());
  EXPECT_EQ(sb().GetSDYF(), "202407");
}

// Each case lets one step fail, and the message tells which. The order of the table matters: the
// last case leaves a stored record for 202408, and a case after it would find that record and not
// try to create one.
TEST_F(DKDJToDoTest, ChangeSDYFFailuresKeepTheMonthAndNameTheStep) {
  struct Case {
    const char* name;
    int nsrResult, saveResult, reloadResult, createResult;
    bool kort;
    const char* message;
    const char* monthAfter;  // the switch keeps the new month when only the taxpayers fail to follow
  } cases[] = {
      {"taxpayers' month", 1, 0, 0, 0, false, "更新纳税人所得月份失败！", "202405"},
      {"record not stored", 0, 1, 0, 0, false, "创建申报记录失败！", "202405"},
      {"KORT records not made", 0, 0, 0, 1, true, "创建申报记录失败！", "202405"},
      {"month not switched", 0, 0, 1, 0, false, "修改系统所得月份失败！", "202408"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every result is assigned in each round, also where it is 0, so a failure scripted for one
    // case does not last into the next. The month goes back to 202405 for the same reason.
    global().taxNsrManager->setSDYFResult = c.nsrResult;
    global().taxNsrManager->reloadResult = c.reloadResult;
    sb().saveResult = c.saveResult;
    sb().createResult = c.createResult;
    global().sysConfig->Set("KORT", c.kort);
    sb().SetSDYF("202405");
    EXPECT_EQ(manager->ChangeSDYF("202408", "SB0603"), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorMsg(), c.message);
    EXPECT_EQ(sb().GetSDYF(), c.monthAfter);
    // The record exists only in the last case, where it was stored before the reload of the
    // taxpayers failed. The three earlier failures leave no row behind.
    EXPECT_EQ(Rows("SELECT * FROM SBZB WHERE SDYF='202408'"), std::string(c.monthAfter) == "202408" ? 1 : 0);
  }
}

TEST_F(DKDJToDoTest, ChangeSDYFWithoutTheDeclarationServiceIsAnException) {
  // The service is taken from the host before the call, so the manager meets a missing interface.
  // The exception becomes -1 and an error that names the method.
  global().sbInfo = nullptr;
  EXPECT_EQ(manager->ChangeSDYF("202407", "SB0603"), -1);
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.ChangeSDYF]宿主程序未提供申报信息接口。");
}

// --- the page size -----------------------------------------------------------------

TEST_F(DKDJToDoTest, PageSizeIsTheUsersWhenNotZeroElseTheInstallations) {
  // A user value of "0" means that the installation's value counts, so 200 with "0" gives 200,
  // while -5 is a number other than zero and is used as it stands. Text that is not wholly a
  // number, such as " 50" or "5x", and a number too large, such as 99999999999, are logged and
  // ignored. With neither value usable the size is 1000.
  struct Case {
    const char* system;  // nullptr: not stored
    const char* user;
    int expected;
    size_t logged;  // one line for each value that is no number
  } cases[] = {
      {nullptr, nullptr, 1000, 0}, {"1000", "0", 1000, 0}, {"1000", "50", 50, 0},
      {"200", "0", 200, 0},        {"200", nullptr, 200, 0}, {"200", "-5", -5, 0},
      {"1000", "abc", 1000, 1},    {"x1", "0", 1000, 1},     {"1000", "99999999999", 1000, 1},
      {"1000", " 50", 1000, 1},
      // Each value is read on its own: a bad one counts as not stored.
      {"200", "5x", 200, 1},       {"x1", "50", 50, 1},      {"x1", "y", 1000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system ? c.system : "-") + "/" + (c.user ? c.user : "-"));
    // Both keys are deleted first, so a nullptr in the table really means that the value is absent
    // and not left from the case before.
    global().settings->System().DeleteKey("SysConfig", "PageSize");
    global().settings->User().DeleteKey("SysConfig", "PageSize");
    if (c.system) global().settings->System().WriteString("SysConfig", "PageSize", c.system);
    if (c.user) global().settings->User().WriteString("SysConfig", "PageSize", c.user);
    debugger().ClearLines();
    EXPECT_EQ(manager->GetPageSize(), c.expected);
    ASSERT_EQ(LogWs().size(), c.logged);
    for (const std::string& line : LogWs()) {
      // Searching backwards from position 0 can match only at the start, so this compares the
      // beginning of the line and leaves out the rest of the message.
      EXPECT_EQ(line.rfind("[TDKDJManager.GetPageSize]页面大小[", 0), 0u) << line;
    }
    EXPECT_EQ(ErrorCode(), 0);
  }
}

TEST_F(DKDJToDoTest, SetPageSizeStoresTheUsersValue) {
  global().settings->System().WriteString("SysConfig", "PageSize", "1000");
  // An error left by another operation is planted here. SetPageSize has to clear it on success,
  // since a caller reads the error information to learn whether the value was stored.
  manager->GetErrorInfo()->SetError(2001013, "an older operation's failure");
  manager->SetPageSize(50);
  EXPECT_EQ(ErrorCode(), 0) << "a stored value leaves no failure to read";
  EXPECT_EQ(global().settings->User().ReadString("SysConfig", "PageSize", ""), "50");
  EXPECT_EQ(manager->GetPageSize(), 50);
  // Storing 0 gives up the user's own choice, so the next read returns the installation's 1000.
  manager->SetPageSize(0);
  EXPECT_EQ(manager->GetPageSize(), 1000);
  EXPECT_TRUE(Traces().empty());
}

TEST_F(DKDJToDoTest, PageSizeWithoutTheSubApplicationIsLoggedNotRaised) {
  global().subAppInfo = nullptr;
  // Reading has a usable answer even without the service, so it returns 1000 and only logs.
  // Writing has none, and therefore also sets the error. Both log lines are checked, but the error
  // is that of SetPageSize.
  EXPECT_EQ(manager->GetPageSize(), 1000);
  manager->SetPageSize(5);
  ASSERT_EQ(LogWs().size(), 2u);
  EXPECT_EQ(LogWs()[0], "[TDKDJManager.GetPageSize]宿主程序未提供子应用信息接口。");
  EXPECT_EQ(LogWs()[1], "[TDKDJManager.SetPageSize]宿主程序未提供子应用信息接口。");
  // The value was not stored: the caller is told.
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.SetPageSize]宿主程序未提供子应用信息接口。");
}

// --- the installed sub-applications and the portal mode ---------------------------

TEST_F(DKDJToDoTest, IsMultSubAppCountsWhatIsNotLeftOut) {
  // The answer is true when at least two codes remain after the left-out ones are dropped: X and Y
  // give true, while 07400100010000 with X leaves one and gives false. With type 172 the special
  // code 01015300010000 counts, so together with X there are two. Type 41 is accepted because it
  // is part of a listed type such as 412.
  struct Case {
    std::vector<std::string> codes;
    const char* jjlx;
    bool expected;
  } cases[] = {
      {{}, "", false},
      {{"X"}, "", false},
      {{"X", "Y"}, "", true},
      {{"07400100010000", "X"}, "", false},
      {{"03350100030000", "X"}, "", false},
      {{"01015800010000", "X"}, "", false},
      {{"07620100010000", "X"}, "", false},
      {{"22190100010000", "X"}, "", false},
      {{"07400100010000", "03350100030000", "01015800010000", "07620100010000", "22190100010000", "X", "Y"},
       "",
       true},
      // The special code counts only while a local agent is of a listed type.
      {{"01015300010000", "07400100010000", "X"}, "", false},
      {{"01015300010000", "07400100010000", "X"}, "999", false},
      {{"01015300010000", "07400100010000", "X"}, "172", true},
      {{"01015300010000", "X"}, "412", true},
      {{"01015300010000", "X"}, "523", true},
      {{"01015300010000", "X"}, "41", true},  // the list is searched as one text
      {{"01015300010000", "X"}, "424", false},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const std::string& code : c.codes) names += code + " ";
    SCOPED_TRACE(names + "JJLX=" + c.jjlx);
    global().platform->SetSubAppCodes(c.codes);
    company->SetPropTextByName("JJLX", c.jjlx);
    ASSERT_EQ(company->Save(0), 0);
    EXPECT_EQ(manager->IsMultSubApp(), c.expected);
  }
}

TEST_F(DKDJToDoTest, IsMultSubAppLooksAtEveryLocalAgent) {
  global().platform->SetSubAppCodes({"01015300010000", "X"});
  // The fixture's own company has no listed type in this test, so only this second agent can make
  // the special code count. A search that stopped at the first local agent would give false.
  vv::ComPtr<vv::IKjywrInfo> other = global().kjywrManager->AddCompany(8, "91310000A002", "乙公司");
  other->SetPropTextByName("JJLX", "171");
  ASSERT_EQ(other->Save(0), 0);
  EXPECT_TRUE(manager->IsMultSubApp());
  const auto& calls = global().kjywrManager->Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "FindByTaxNo(, 1)"), calls.end());
}

TEST_F(DKDJToDoTest, IsMultSubAppFailureIsLoggedAndFalse) {
  // X and Y alone would already make two, so a false answer here comes from the failed lookup and
  // not from the counting.
  global().platform->SetSubAppCodes({"01015300010000", "X", "Y"});
  global().kjywrManager->findResult = 1;
  EXPECT_FALSE(manager->IsMultSubApp());
  ASSERT_EQ(LogWs().size(), 1u);
  EXPECT_EQ(LogWs()[0], "[TDKDJManager.IsMultSubApp]读取本地扣缴义务人失败。");
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(DKDJToDoTest, IsEpportalModeIsTheMultiCompanyPlatformSaveStartsByProgramIn3302) {
  // A multi-company platform gives true except in a region starting with 3302 when the login kind
  // is "1": 330201 with "0" is true, with "1" false. The region 330 is too short for that prefix
  // and stays true. Without the multi-company platform the answer is false.
  struct Case {
    bool multi;
    const char* region;
    const char* loginKind;
    bool expected;
  } cases[] = {
      {true, "310101", "1", true}, {true, "330201", "0", true},  {true, "330201", "1", false},
      {true, "3302", "1", false},  {false, "310101", "0", false}, {true, "330", "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.region) + "/" + c.loginKind);
    global().platform->SetMultiCompany(c.multi);
    global().platform->SetRegion(c.region);
    global().loginKind = c.loginKind;
    EXPECT_EQ(manager->IsEpportalMode(), c.expected);
  }
  // The missing platform service is logged and answered with false. The check takes the last log
  // line, the one this call has just added.
  global().platform = nullptr;
  EXPECT_FALSE(manager->IsEpportalMode());
  EXPECT_EQ(LogWs().back(), "[TDKDJManager.IsEpportalMode]宿主程序未提供平台管理接口。");
}

// --- the to-do file ---------------------------------------------------------------

constexpr const char* kActions =
    "正常工资薪金=lookForPath=1;menuPath=ERVNU-ZIZUR|QMNSGL-BBTX|QMNSGL-ZCGZXJ;$"
    "全年一次性奖金=lookForPath=1;menuPath=ERVNU-ZIZUR|QMNSGL-BBTX|QMNSGL-QNJJHS;$"
    "其他收入=lookForPath=1;menuPath=ERVNU-ZIZUR|QMNSGL-BBTX|QMNSGL-QTSRHS;";

// The file's bytes for those values.
std::string ToDoBytes(const std::string& level, const std::string& statusInt, const std::string& statusStr,
                      const std::string& finishTime, const std::string& token = "",
                      const std::string& actions = kActions) {
  // The result is compared with the file byte by byte, so the order of the members, the spelling
  // of the empty values and the absence of spaces or a line end are all part of the format. The
  // array holds a single object, and its numbers are written as texts.
  return R"([{"todo_id":"B2SB0603","todo_lx":"1","todo_group":"QM","systemcode":"B2","title":"扣缴所得税报告表",)"
         R"("level":")" + level + R"(","status_int":")" + statusInt + R"(","status_str":")" + statusStr +
         R"(","finish_time":")" + finishTime + R"(","prior":"0","token":")" + token + R"(","action_list":")" +
         actions + R"(","params":""}])";
}

class DKDJToDoFileTest : public DKDJToDoTest {
 protected:
  // This set-up meets the conditions for writing a file: product code 97, an income month equal to
  // the issue month, and a portal company that is known locally. The tests then break one
  // condition at a time.
  void SetUp() override {
    DKDJToDoTest::SetUp();
    global().platform->SetProductCode("97");
    global().platform->AddPortalCompany({"1007", "91310000A001", "310000A001", "甲公司", "", ""});
    global().platform->SetCurrent("91310000A001");
    sb().sdyf = sb().ffyf = "202405";
    // The current company is a record of its own, as a client keeps it.
    current = global().kjywrManager->NewKjywrInfo();
    // BuildToDoListJson may rewrite the current record with the portal's agent. Working on a copy
    // keeps the stored company as it was, which a later test checks.
    current->AssignProps(company.get());
    global().SetCurrentKjywrInfo(current.get());
  }
  vv::ComPtr<vv::IKjywrInfo> current;
  // The name is made of the month and the company's code. It is fixed to the values of this
  // set-up, so a test that moves the portal to another company has to build its own path.
  fs::path File() { return fs::path(global().subAppInfo->subAppDir) / "TodoData" / "202405_91310000A001.todo"; }
  // One SBZB row of the company (fksj: an SQL literal) and its SBCB rows.
  void Declaration(int sbbz, int sbfkbz, int kkfkbz, const std::string& fksj = "NULL", int sbcs = 1) {
    // The feedback time is put into the statement as it is, so NULL stays the SQL null and a real
    // time has to bring its own quotes. SBCS tells several declarations of the same month apart.
    Exec(vv::Format("INSERT INTO SBZB (KJYWRID, SDYF, BBLB, SBCS, SBBZ, SBFKBZ, KKFKBZ, FKSJ) "
                    "VALUES (7, '202405', 'SB0603', %d, %d, %d, %d, %s)",
                    {sbcs, sbbz, sbfkbz, kkfkbz, fksj}));
  }
  void Persons(int kjywrid, const char* item, int rs, int gxbz) {
    // The item is quoted here, so callers pass it plain. The agent's id is a parameter because one
    // test needs rows of a different agent.
    Exec(vv::Format("INSERT INTO SBCB (KJYWRID, SDYF, BBLB, SDXM, RS, GXBZ) VALUES (%d, '202405', 'SB0603', %s, %d, %d)",
                    {kjywrid, std::string("'") + item + "'", rs, gxbz}));
  }
};

TEST_F(DKDJToDoFileTest, AMonthWithoutARecordGivesTheDefaults) {
  manager->BuildToDoListJson();
  // Without a declaration record the file is still written, with level 1, status 0, the text 未填写
  // and "--" for the time.
  EXPECT_EQ(ReadFile(File()), ToDoBytes("1", "0", "未填写", "--"));
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(DKDJToDoFileTest, TheStatusTableDecidesNumberAndText) {
  // SBBZ decides first, SBFKBZ matters once it is 2, and KKFKBZ once SBFKBZ is 3: the values 2, 3,
  // 1 give status 7, 已扣款. Values outside the table give -1 and an empty text. Without persons the
  // level is 1 and the text 未填写, but the number keeps its value, so the paid case without persons
  // still has 7.
  struct Case {
    const char* name;
    int sbbz, sbfkbz, kkfkbz;
    int persons, gxbz;  // persons 0: no SBCB rows of the company
    std::string level, statusInt, statusStr;
  } cases[] = {
      {"not generated", 0, 0, 0, 2, 0, "2", "0", "报表未生成"},
      {"to declare", 1, 0, 0, 2, 0, "2", "3", "待申报"},
      {"updated", 1, 0, 0, 2, 1, "2", "1", "数据有更新"},
      {"declared, no feedback", 2, 1, 0, 2, 0, "2", "4", "已申报未反馈"},
      {"not paid", 2, 3, 0, 2, 0, "2", "5", "未扣款"},
      {"paid", 2, 3, 1, 2, 0, "2", "7", "已扣款"},
      {"not paid again", 2, 3, 2, 2, 0, "2", "5", "未扣款"},
      {"nothing to pay", 2, 3, 3, 2, 0, "2", "8", "无需扣款"},
      {"payment frozen", 2, 3, 4, 2, 0, "2", "9", "冻结扣款"},
      {"unknown payment state", 2, 3, 6, 2, 0, "2", "-1", ""},
      {"void", 3, 0, 0, 2, 0, "2", "99", "已作废"},
      {"unknown state", 4, 0, 0, 2, 0, "2", "-1", ""},
      {"no persons", 2, 1, 0, 0, 0, "1", "4", "未填写"},
      {"zero persons", 2, 3, 1, -1, 0, "1", "7", "未填写"},
      {"no persons, updated", 1, 0, 0, -1, 1, "1", "1", "未填写"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are emptied because the cases share one database, and a declaration or a person
    // count from the case before would decide the result.
    Exec("DELETE FROM SBZB");
    Exec("DELETE FROM SBCB");
    Declaration(c.sbbz, c.sbfkbz, c.kkfkbz);
    if (c.persons > 0) Persons(7, "0101", c.persons, c.gxbz);
    // A negative number in the table stands for a stored row with zero persons, which can still
    // carry the update mark GXBZ. With that mark the status number becomes 1 although the text
    // stays 未填写.
    if (c.persons < 0) Persons(7, "0101", 0, c.gxbz);
    // This row with zero persons is added in every case, so level 2 has to come from the 0101 row.
    // A reader that took only one row, or only asked whether rows exist, would give a wrong level.
    Persons(7, "0102", 0, 0);
    manager->BuildToDoListJson();
    EXPECT_EQ(ReadFile(File()), ToDoBytes(c.level, c.statusInt, c.statusStr, "--"));
  }
}

TEST_F(DKDJToDoFileTest, TheFeedbackTimeIsWrittenUnlessItIsTheSmallest) {
  // A real time is written as stored, while null, an empty text and the two very early dates all
  // become "--". No persons are stored here, which is why each expected file has level 1 and 未填写
  // beside status 7.
  struct Case {
    const char* fksj;
    const char* expected;
  } cases[] = {
      {"'2024-06-10 09:30:15'", "2024-06-10 09:30:15"},
      {"'0001-01-01 00:00:00'", "--"},
      {"'0100-01-01 00:00:00'", "--"},
      {"''", "--"},
      {"NULL", "--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fksj);
    Exec("DELETE FROM SBZB");
    Declaration(2, 3, 1, c.fksj);
    manager->BuildToDoListJson();
    EXPECT_EQ(ReadFile(File()), ToDoBytes("1", "7", "未填写", c.expected));
  }
}

TEST_F(DKDJToDoFileTest, OnlyTheCompanysLatestDeclarationAndPersonsCount) {
  Declaration(1, 0, 0, "NULL", 1);
  // This second declaration has the higher SBCS, so its 8 (nothing to pay) must win over the 3
  // that the first one would give.
  Declaration(2, 3, 3, "NULL", 2);
  // Another agent's persons and changes decide nothing for this one.
  Persons(8, "0101", 5, 1);
  manager->BuildToDoListJson();
  EXPECT_EQ(ReadFile(File()), ToDoBytes("1", "8", "未填写", "--"));

  Exec("DELETE FROM SBZB");
  // A declaration in the state "to declare" is the one that an update mark could change. Agent 8's
  // row carries such a mark, so a status of 3 and not 1 shows that the row was ignored.
  Declaration(1, 0, 0);
  manager->BuildToDoListJson();
  EXPECT_EQ(ReadFile(File()), ToDoBytes("1", "3", "未填写", "--"));
}

TEST_F(DKDJToDoFileTest, TheShadeGivesATokenInsteadOfActions) {
  // Both the state of L3 and the answer for L3001-05 are arranged here. The file then carries the
  // path in its token member and leaves the action list empty, where the other tests have it the
  // other way round.
  global().platform->SetFuncState("L3", "1");
  global().platform->SetFuncAnswer("L3", "L3001-05", "showShade=1;");
  manager->BuildToDoListJson();
  EXPECT_EQ(ReadFile(File()), ToDoBytes("1", "0", "未填写", "--", "lookForPath=1;menuPath=ERVNU-ZIZUR2;", ""));
}

TEST_F(DKDJToDoFileTest, ThePortalsAgentBecomesTheCurrentRecordAndTheFileIsReplaced) {
  global().kjywrManager->AddCompany(9, "91310000A009", "丙公司");
  global().platform->AddPortalCompany({"1009", "91310000A009", "", "丙公司", "", ""});
  // Only the portal is moved to the other company. The manager has to follow it and rewrite the
  // current record, while the stored record of company 7 keeps its id.
  global().platform->SetCurrent("91310000A009");
  manager->BuildToDoListJson();
  EXPECT_EQ(current->GetKJYWRID(), 9);
  EXPECT_EQ(current->GetKJYWRBM(), "91310000A009");
  EXPECT_EQ(company->GetKJYWRID(), 7);
  const fs::path file = fs::path(global().subAppInfo->subAppDir) / "TodoData" / "202405_91310000A009.todo";
  EXPECT_EQ(ReadFile(file), ToDoBytes("1", "0", "未填写", "--"));
  // A second run writes the file of the day over the first.
  Exec("INSERT INTO SBZB (KJYWRID, SDYF, BBLB, SBCS, SBBZ) VALUES (9, '202405', 'SB0603', 1, 3)");
  manager->BuildToDoListJson();
  EXPECT_EQ(ReadFile(file), ToDoBytes("1", "99", "未填写", "--"));
  // Counting the folder's entries shows that the second run replaced the file and left no further
  // file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(DKDJToDoFileTest, NoFileWithoutItsConditions) {
  struct Case {
    const char* name;
    const char* product;
    const char* sdyf;
    int findResult;
  } cases[] = {
      {"another product", "93", "202405", 0},
      {"income month is not the issue month", "97", "202404", 0},
      {"lookup fails", "97", "202405", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three settings are assigned in each round, so just one condition is broken at a time and
    // the others are back at their good values.
    global().platform->SetProductCode(c.product);
    sb().sdyf = c.sdyf;
    global().kjywrManager->findResult = c.findResult;
    manager->BuildToDoListJson();
    EXPECT_FALSE(fs::exists(File()));
    // These conditions are ordinary reasons to write nothing, so there is neither an error nor a
    // log line, in contrast to the unknown agent and the bad file name below.
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_TRUE(LogWs().empty());
  }
}

TEST_F(DKDJToDoFileTest, AnUnknownPortalAgentIsAClearFailure) {
  global().platform->AddPortalCompany({"1010", "91310000B999", "", "外公司", "", ""});
  global().platform->SetCurrent("91310000B999");
  manager->BuildToDoListJson();
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.BuildToDoListJson]本地没有纳税人识别号[91310000B999]的扣缴义务人。");
  EXPECT_EQ(current->GetKJYWRID(), 7);
  // The folder itself must not exist, so the failure has to come before any directory is made.
  EXPECT_FALSE(fs::exists(File().parent_path()));
}

TEST_F(DKDJToDoFileTest, ANameOutsidePlainCharactersWritesNoFile) {
  struct Case {
    const char* ffyf;
    const char* code;
  } cases[] = {{"../../x", "91310000A001"}, {"202405", "A/B"}, {"2024 05", "91310000A001"}, {"202405", "甲"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ffyf) + "|" + c.code);
    sb().sdyf = sb().ffyf = c.ffyf;
    company->SetKJYWRBM(c.code);
    ASSERT_EQ(company->Save(0), 0);
    global().platform->SetCurrent("91310000A001");
    debugger().ClearLines();
    manager->BuildToDoListJson();
    EXPECT_EQ(ErrorCode(), 1000001);
    EXPECT_EQ(ErrorMsg().rfind("[TDKDJManager.BuildToDoListJson]待办文件名不合法", 0), 0u) << ErrorMsg();
    ASSERT_EQ(LogWs().size(), 1u);
    EXPECT_EQ(LogWs()[0], ErrorMsg());
    EXPECT_FALSE(fs::exists(File().parent_path()));
    // The error is cleared for the next round; otherwise a case that raised nothing would still
    // show the code of the one before.
    manager->GetErrorInfo()->Clear();
  }
}

TEST_F(DKDJToDoFileTest, AQueryThatCannotRunIsShownAndWritesNoFile) {
  Declaration(2, 3, 1);
  // The declaration can still be read, but the query for persons now fails. The failure reaches
  // the user as a message naming the table, and no file is written from the half that was read.
  Exec("DROP TABLE SBCB");
  manager->BuildToDoListJson();
  EXPECT_FALSE(fs::exists(File()));
  ASSERT_EQ(global().ui->messages.size(), 1u);
  EXPECT_NE(global().ui->messages[0].find("SBCB"), std::string::npos) << global().ui->messages[0];
}

// --- the filing deadline (J027) ------------------------------------------------------

class DKDJFilingPeriodTest : public DKDJToDoTest {
 protected:
  void SetUp() override {
    DKDJToDoTest::SetUp();
    // The authority's code goes into the request as swjgdm. Setting it on company is enough,
    // because in this fixture that record is the current one.
    company->SetPropTextByName("ZGSWJG", "13101010000");
  }
  vvhost::JsonService& bureau() { return *global().jsonService; }
  std::string Deadline(const std::string& form, const std::string& period) {
    // The variable starts with a text that must not survive, so each expected empty result also
    // proves that GetZQXX clears its output when it fails or finds nothing.
    std::string deadline = "stale";
    manager->GetZQXX(form, period, deadline);
    return deadline;
  }
};

TEST_F(DKDJFilingPeriodTest, TheRequestNamesTheAuthorityTheFormAndThePeriod) {
  // A period may be a month, a quarter or a year, and the request carries its first and last day.
  // So 2024Q2 runs from 20240401 to 20240630, and 202402 ends on the 29th because 2024 is a leap
  // year.
  struct Case {
    const char* period;
    const char* start;
    const char* end;
  } cases[] = {{"202405", "20240501", "20240531"},
               {"202402", "20240201", "20240229"},
               {"2024Q2", "20240401", "20240630"},
               {"2024", "20240101", "20241231"},
               {"202412", "20241201", "20241231"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    // The list is emptied in each round so that index 0 below is this period's request and a
    // second request would be noticed.
    bureau().sent.clear();
    EXPECT_EQ(Deadline("SB0603", c.period), "2024-06-17");
    ASSERT_EQ(bureau().sent.size(), 1u);
    EXPECT_EQ(bureau().sent[0].code, "J027");
    EXPECT_EQ(bureau().sent[0].text, std::string(R"({"swjgdm":"13101010000","bbsqGrid":[{"yzpzzldm":"SB0603",)") +
                                         R"("skssqq":")" + c.start + R"(","skssqz":")" + c.end + R"("}]})");
  }
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(DKDJFilingPeriodTest, TheLastMatchingElementWinsAndNoMatchIsNoError) {
  // This sample holds more than one element for a form, so the result for SB0603 shows which of
  // them is kept. The comparison of form codes respects case: sb0603 finds nothing, which gives an
  // empty deadline and no error.
  bureau().scripts["J027"].answer = "twice";
  EXPECT_EQ(Deadline("SB0603", "202405"), "2024-06-17");
  EXPECT_EQ(Deadline("SB0636", "202405"), "2024-06-30");
  EXPECT_EQ(Deadline("SB9999", "202405"), "");
  EXPECT_EQ(Deadline("sb0603", "202405"), "");
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(DKDJFilingPeriodTest, AnEmptyFormOrPeriodAsksNothing) {
  EXPECT_EQ(Deadline("", "202405"), "");
  EXPECT_EQ(Deadline("SB0603", ""), "");
  // An empty argument is answered locally. It is no error, unlike a period that has text but
  // cannot be read.
  EXPECT_TRUE(bureau().sent.empty());
  EXPECT_EQ(ErrorCode(), 0);
}

// What the bureau does for J027: a failing result, a sample answer, or a text of its own.
vvhost::JsonService::Script Failing(int result, int code, const char* message) {
  vvhost::JsonService::Script s;
  // The result is what the call returns, while the code and text are the reason the manager is
  // expected to pass on.
  s.result = result, s.errorCode = code, s.errorMsg = message;
  return s;
}
vvhost::JsonService::Script Sample(const char* name) {
  vvhost::JsonService::Script s;
  s.answer = name;
  return s;
}
vvhost::JsonService::Script OwnText(const char* text) {
  vvhost::JsonService::Script s;
  // The flag makes the service answer with this text as it stands, which also allows an empty
  // answer and one that is not JSON.
  s.ownText = true, s.text = text;
  return s;
}

TEST_F(DKDJFilingPeriodTest, EachFailureOfTheChannelOrTheAnswer) {
  // Failures fall into two groups. A failing channel or an answer without data gives a plain log
  // line starting with two words and the reason. An answer with a member of the wrong type takes
  // the exception path, with code 1000001 and the same text in the wide log.
  struct Case {
    const char* name;
    vvhost::JsonService::Script script;
    int code;
    std::string message;
    std::string log;  // the plain log line, empty for none
  } cases[] = {
      {"channel fails", Failing(-1, 5, "网络连接失败。"), 5, "网络连接失败。",
       "TDKDJManager.GetZQXX  网络连接失败。"},
      {"failure with an answer", Failing(2, 7, "服务繁忙。"), 7, "服务繁忙。",
       "TDKDJManager.GetZQXX  服务繁忙。"},
      {"no sample answer", Sample("absent"), -1, "没有服务J027的应答absent。",
       "TDKDJManager.GetZQXX  没有服务J027的应答absent。"},
      {"empty answer", OwnText(""), 1, "没有返回结果",
       "TDKDJManager.GetZQXX  没有返回结果（LResponse = nil）"},
      {"no JSON", OwnText("<html>"), 1, "没有返回结果",
       "TDKDJManager.GetZQXX  没有返回结果（LResponse = nil）"},
      {"no data", Sample("no_data"), 1, "没有返回结果", "TDKDJManager.GetZQXX  没有返回结果（LResponse = nil）"},
      {"data no array", OwnText(R"({"data":{"yzpzzldm":"SB0603"}})"), 1000001,
       "[TDKDJManager.GetZQXX]成员data类型错误：应为数组", ""},
      {"deadline no text", Sample("wrong_types"), 1000001, "[TDKDJManager.GetZQXX]成员sbqx类型错误：应为文本",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bureau().scripts["J027"] = c.script;
    // The error and the log are cleared together, because each case compares the exact code and
    // the complete list of lines.
    manager->GetErrorInfo()->Clear();
    debugger().ClearLines();
    EXPECT_EQ(Deadline("SB0603", "202405"), "");
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_EQ(ErrorMsg(), c.message);
    // The empty log text selects the exception path, where the plain log must stay empty and the
    // single wide line equals the error message. For a missing result the plain line says more
    // than the message does.
    if (c.log.empty()) {
      EXPECT_TRUE(Logs().empty());
      ASSERT_EQ(LogWs().size(), 1u);
      EXPECT_EQ(LogWs()[0], c.message);
    } else {
      EXPECT_EQ(Logs(), std::vector<std::string>{c.log});
    }
  }
}

TEST_F(DKDJFilingPeriodTest, APeriodTheHostCannotReadAsksNothing) {
  // The hyphen makes this period unreadable, although 202405 is accepted. The request is not sent,
  // since its start and end days could not be worked out, and the caller gets an empty deadline
  // with an error.
  EXPECT_EQ(Deadline("SB0603", "2024-05"), "");
  EXPECT_TRUE(bureau().sent.empty());
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.GetZQXX]所属期[2024-05]不是有效的税款所属期。");
}

}  // namespace
}  // namespace vvtest
