// Company registration, entering and switching: a new agent and its rows, a
// duplicate refused, an unregistered record registered again, which company is
// current after rtLogIn and rtRun, a failed rule-file step undoing everything,
// entering a company, the frame caption and switching by taxpayer number.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostapp/progress_views.h"
#include "support/gbk.h"
#include "tests/common/portal_fixture.h"
#include "tests/common/temp_dir.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "withholding/dkdj_reg_info.h"
#include "withholding/revenue_info.h"

namespace {

namespace fs = std::filesystem;

using vvtest::WriteFile;

// The using-declarations make db() and global() public because the arrange lambdas of the refusal
// test reach them through a CompanyRegTest reference, where protected access would not compile.
// Stored, StoredColumn and AgentRows read the SQLite tables, so the tests check what was written
// and not only what the manager answered.
class CompanyRegTest : public vvtest::DKDJManagerTest {
 public:
  using DKDJManagerTest::db;
  using DKDJManagerTest::global;

 protected:
  // The base set-up has to come first, since it creates the manager, the company with id 7 and the
  // host that the following lines configure. The last step swaps the current company for a copy,
  // so a test can tell a change of the current record from a change of the stored one.
  void SetUp() override {
    DKDJManagerTest::SetUp();
    impl = static_cast<vv::TDKDJManager*>(manager.get());
    UseSampleRuleAnswers();
    PortalOnCompany("91310000A001");
    // PortalOnCompany asserts inside itself, and a fatal assertion leaves only the function it
    // stands in. Without this check the set-up would go on with a portal that has no current
    // company.
    if (HasFatalFailure()) return;
    // The client's current company is a record of its own, not a stored one.
    vv::ComPtr<vv::IKjywrInfo> current = global().kjywrManager->NewKjywrInfo();
    // The values are copied into a new record. If the stored company itself were current, an
    // operation that rewrites the current record would change the host's stored record with it,
    // and the checks on company would prove nothing.
    current->AssignProps(company.get());
    global().SetCurrentKjywrInfo(current.get());
  }

 public:
  // The taxpayer number travels in Text2 and the company name in Text3. Callers may pass
  // RegInfo(...).get() straight into a call, because the temporary pointer keeps the object alive
  // until the full expression ends.
  vv::ComPtr<vv::IDKDJRegInfo> RegInfo(const std::string& taxNo, int mode = 0) {
    vv::ComPtr<vv::IDKDJRegInfo> regInfo = manager->CreateRegInfo("");
    regInfo->SetRegMode(mode);
    regInfo->SetText2(taxNo);
    regInfo->SetText3("新公司");
    return regInfo;
  }
  // The enterprise answer of 6002 for code.
  void EnterpriseAnswer(const std::string& code, const std::string& name) {
    // The file joins the head file that UseSampleRuleAnswers put into the 6002 folder, so from
    // here on the bureau has news of the enterprise. The bytes are converted to GBK to match the
    // encoding the XML declares, and one code fills all three number attributes.
    WriteFile(Answers() / "6002" / "kjywrjbxx.xml",
              vv::ToGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX><BTXX /><JCXX><ROW KJYWRBM=\"" +
                        code + "\" NSRBM_NEW=\"" + code + "\" SWDJZH=\"" + code + "\" KJYWRMC=\"" + name +
                        "\" /></JCXX></SB_KJYWRJBXX></DZSBB>")
                  .bytes);
  }
  int AgentRows(int id) { return Rows("SELECT * FROM PZB WHERE KJYWRID=" + std::to_string(id)); }
  // True when the home's tables hold the registration of id with its company row;
  // the host's list of local companies holds it exactly then.
  bool Stored(int id) {
    // The join wants a row in both tables, so a registration without its company row, or the
    // reverse, counts as not stored. Comparing with 1 also turns a duplicate into false.
    const bool rows = Rows("SELECT * FROM KJYWRXXBMFB t1 JOIN KJYWRXXB t2 ON t1.KJYWRBM = t2.KJYWRBM "
                           "WHERE t1.KJYWRID = " + std::to_string(id)) == 1;
    // EXPECT is required here because ASSERT cannot be used in a function that returns a value.
    // Each call of Stored therefore also compares the host's list with the tables, whether the
    // caller expects true or false.
    EXPECT_EQ(global().kjywrManager->GetAll()->IndexOfID(id) >= 0, rows) << "the host's list follows the tables";
    return rows;
  }
  // A column of the stored company of code.
  std::string StoredColumn(const std::string& column, const std::string& code) {
    vv::ComPtr<vv::IDBQuery> q = db().NewQuery(nullptr);
    q->SetSQL("SELECT " + column + " FROM KJYWRXXB WHERE KJYWRBM = :KJYWRBM");
    q->GetParams()->AddText("KJYWRBM", code);
    if (!q->Open() || q->Eof()) return "<none>";
    return q->GetFields()->Get(0)->AsWideString();
  }
  // The assertion ends only this helper: after a failing statement the test is marked as failed,
  // but the caller goes on with its next line.
  void Exec(const std::string& sql) {
    vv::ComPtr<vv::IDBCommand> c = db().NewCommand(nullptr);
    ASSERT_TRUE(c->ExecSQL(sql)) << c->GetLastError();
  }

  vv::TDKDJManager* impl = nullptr;
};

// Both cases run on the same host, so their order matters. The fixture holds id 7; the rtLogIn
// registration takes 8 and becomes current, then the rtRun registration takes 9 and leaves 8
// current. That is why both cases expect 8 afterwards.
TEST_F(CompanyRegTest, NewAgent_TakesTheNextIdAndWhichCompanyStaysCurrentFollowsTheRunType) {
  struct Case {
    vv::TRunType runType;
    const char* taxNo;
    int currentAfter;
  } cases[] = {{vv::rtLogIn, "91310000NEW001", 8}, {vv::rtRun, "91310000NEW002", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taxNo);
    global().operLog.clear();
    ASSERT_TRUE(manager->RegisteCompany(RegInfo(c.taxNo).get(), nullptr, c.runType)) << ErrorMsg();
    const int id = c.runType == vv::rtLogIn ? 8 : 9;
    EXPECT_EQ(AgentRows(id), 21);
    EXPECT_TRUE(Stored(id));
    EXPECT_EQ(StoredColumn("KJYWRID", c.taxNo), std::to_string(id));
    EXPECT_EQ(StoredColumn("NSRSBH", c.taxNo), c.taxNo);
    EXPECT_EQ(StoredColumn("YXBZ", c.taxNo), "1");
    ASSERT_FALSE(global().operLog.empty());
    EXPECT_EQ(global().operLog.back(), "新增企业：税号[" + std::string(c.taxNo) + "]，扣缴义务人ID[" + std::to_string(id) + "]")
        << "the registered company's code and id, also with rtRun";
    EXPECT_EQ(global().current->GetKJYWRID(), c.currentAfter);
  }
  EXPECT_EQ(global().platform->GetCurrentSWDJZH(), "91310000NEW001") << "rtRun switched the portal back";
}

// The cases share one host and build on each other: the second sets the connection result to 1,
// and the third has to set it back to 0, or it would be refused for the network before the
// duplicate is noticed.
TEST_F(CompanyRegTest, Refusals_FailBeforeAnythingIsStored) {
  struct Case {
    const char* name;
    std::string taxNo;
    std::function<void(CompanyRegTest&)> arrange;
    std::string msg;
  } cases[] = {
      {"no taxpayer number", "", nullptr, "注册时未传入纳税人识别号。"},
      {"no connection", "91310000NEW001", [](CompanyRegTest& t) { t.global().netManager->connectionResult = 1; },
       "连接税局网络失败，请确认本地网络连接通畅后重新操作。若您采用了代理服务请通过[网络设置]进行配置。"},
      {"a valid local registration", "91310000A001",
       [](CompanyRegTest& t) { t.global().netManager->connectionResult = 0; },
       "纳税人识别号【91310000A001】已在本机注册过，不允许重复注册。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case has no arrange step, and calling an empty std::function would throw.
    if (c.arrange) c.arrange(*this);
    global().kjywrManager->ClearCalls();
    EXPECT_FALSE(manager->RegisteCompany(RegInfo(c.taxNo).get(), nullptr, vv::rtLogIn));
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorMsg(), c.msg);
    EXPECT_EQ(Rows("SELECT * FROM PZB"), 0);
    // The first two refusals must come before the search for a local record. The duplicate case is
    // left out because it can only be recognised by finding that record. Wrapping one side in
    // std::string compares the characters and not the two pointers.
    if (c.taxNo.empty() || c.name == std::string("no connection")) {
      EXPECT_EQ(global().kjywrManager->Count("FindByTaxNo"), 0) << "no local record searched";
    }
  }
}

TEST_F(CompanyRegTest, FailingRuleFileStep_UndoesTheWholeRegistration) {
  // RAISE(ABORT) in SQLite undoes the failing statement but keeps what earlier statements of the
  // same transaction wrote. An empty PZB afterwards therefore needs a rollback by the manager
  // itself; the trigger alone would not give it.
  Exec("CREATE TRIGGER refuse_1013 BEFORE INSERT ON PZB WHEN NEW.LXID = '1013' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(manager->RegisteCompany(RegInfo("91310000NEW001").get(), nullptr, vv::rtRun));
  EXPECT_EQ(ErrorCode(), 1000002);
  EXPECT_EQ(Rows("SELECT * FROM PZB"), 0);
  EXPECT_FALSE(Stored(8)) << "no record of the new agent";
  // With rtRun the previous company has to be current again after a failure too, so both its id
  // and its code are compared with the fixture's company.
  EXPECT_EQ(global().current->GetKJYWRID(), 7);
  EXPECT_EQ(global().current->GetKJYWRBM(), "91310000A001");
  EXPECT_FALSE(db().InTransaction());
}

TEST_F(CompanyRegTest, UnregisteredRecord_IsRegisteredAgainUnderItsId) {
  // The number is already stored, as in the duplicate refusal above, but the record is no longer
  // valid. That flag alone turns the refusal into a second registration under the old id 7.
  company->SetValid(false);
  ASSERT_EQ(company->Save(0), 0);
  // This name differs from the stored 甲公司 and from the 新公司 that RegInfo sends, so the checks below
  // show that the bureau's answer decides the name.
  EnterpriseAnswer("91310000A001", "甲公司重新注册");
  vv::ComPtr<vv::IDKDJRegInfo> regInfo = RegInfo("91310000A001");
  regInfo->SetExtText("ACC-9");
  ASSERT_TRUE(manager->RegisteCompany(regInfo.get(), nullptr, vv::rtLogIn)) << ErrorMsg();
  EXPECT_TRUE(company->IsValid()) << "the stored record";
  EXPECT_EQ(StoredColumn("YXBZ", "91310000A001"), "1");
  EXPECT_EQ(StoredColumn("KJYWRMC", "91310000A001"), "甲公司重新注册");
  EXPECT_EQ(StoredColumn("DZBSZH", "91310000A001"), "ACC-9");
  EXPECT_EQ(global().current->GetKJYWRID(), 7);
  EXPECT_EQ(global().current->GetKJYWRMC(), "甲公司重新注册");
  EXPECT_EQ(AgentRows(7), 21);
  EXPECT_EQ(global().operLog.back(), "新增企业：原税号[91310000A001]，扣缴义务人ID[7]");
}

TEST_F(CompanyRegTest, EnterCompany_RefreshFailureRegistersThePortalCompanyAndTimingIsKept) {
  global().platform = vv::Make<vvhost::PlatformManager>();  // a portal without the company
  global().platform->SetRegion("310101");
  // Transaction 6021 is scripted to fail, yet the call below must still succeed: a failed refresh
  // does not keep the company from being entered.
  global().netManager->results["6021"] = 9001;
  global().current->SetPropTextByName("SBMS", "1");
  vv::ComPtr<vv::IKjywrInfo> other = global().kjywrManager->AddCompany(9, "91310000B009", "乙公司");
  other->SetPropTextByName("SBMS", "1");
  ASSERT_TRUE(manager->EnterCompany(other.get(), true, nullptr, nullptr)) << ErrorMsg();
  EXPECT_EQ(global().current->GetKJYWRBM(), "91310000B009");
  std::vector<std::string> list;
  ASSERT_TRUE(global().platform->GetCompanyList(list));
  EXPECT_EQ(list.size(), 1u) << "registered in the portal after the failed refresh";
  EXPECT_NE(global().userConfig->ReadString("XNCJ", "EnterCompany", ""), "");

  // The host refuses: the previous company comes back.
  global().kjywrManager->checkEnterResult = 5;
  global().kjywrManager->checkEnterReason = "企业已注销。";
  vv::ComPtr<vv::IKjywrInfo> third = global().kjywrManager->AddCompany(10, "91310000C010", "丙公司");
  EXPECT_FALSE(manager->EnterCompany(third.get(), true, nullptr, nullptr));
  EXPECT_EQ(ErrorMsg(), "企业已注销。");
  // The previous company is 91310000B009, entered in the first half of this test, and not the
  // fixture's 91310000A001.
  EXPECT_EQ(global().current->GetKJYWRBM(), "91310000B009");
}

TEST_F(CompanyRegTest, FrameCaption_ByRegionAccountAndBranch) {
  struct Case {
    const char* area;
    const char* account;
    const char* branchCode;
    const char* caption;  // "" when none is set
  } cases[] = {
      {"310101", "", "", "甲公司[91310000A001]"},
      {"31", "ACC-1", "", "甲公司[ACC-1]"},
      {"31", " ", "", ""},
      {"31", "", "B01", "甲公司-销售部[91310000A001-B01]"},
      {"440300", "ACC-1", "B01", "甲公司-销售部[91310000A001-B01]"},
  };
  // Each round sets the region, account, branch code and branch name, so nothing carries over. The
  // branch name is 销售部 in every case, yet it shows only where a branch code is set: "31" with
  // ACC-1 gives 甲公司[ACC-1], and 440300 with the same account and B01 gives
  // 甲公司-销售部[91310000A001-B01].
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.area) + "/" + c.account + "/" + c.branchCode);
    global().platform->SetRegion(c.area);
    global().current->SetPropTextByName("DZBSZH", c.account);
    global().current->SetPropTextByName("BMBH", c.branchCode);
    global().current->SetPropTextByName("BMMC", "销售部");
    global().platform->ClearCalls();
    manager->RefreshFrameCompanyInfo();
    const auto calls = global().platform->CallsOf("SetFrameCaption");
    if (*c.caption == '\0') {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].args.at(1), c.caption);
    }
  }
}

TEST_F(CompanyRegTest, ChangeCompany_UnknownNumberLeavesTheCurrentRecord) {
  EXPECT_EQ(manager->ChangeCompany("91310000NONE"), -1);
  EXPECT_EQ(ErrorMsg(), "本机未找到纳税人识别号为【91310000NONE】的企业。");
  EXPECT_EQ(global().current->GetKJYWRID(), 7);
  global().kjywrManager->AddCompany(9, "91310000B009", "乙公司");
  EXPECT_EQ(manager->ChangeCompany("91310000B009"), 0) << ErrorMsg();
  EXPECT_EQ(global().current->GetKJYWRID(), 9);
  EXPECT_EQ(global().current->GetKJYWRMC(), "乙公司");
}

// No company to enter, no registration information, or no current agent: each
// operation fails with its failure value and says why; nothing is stored.
TEST_F(CompanyRegTest, MissingCompanyOrCurrentAgent_FailsWithTheFailureValueAndAMessage) {
  vv::ComPtr<vv::IKjywrInfo> other = global().kjywrManager->AddCompany(9, "91310000B009", "乙公司");
  struct Case {
    const char* name;
    bool withCurrent;
    std::function<bool()> failed;  // true when the operation answered its failure value
    const char* message;
  } cases[] = {
      {"enter no company", true,
       [&] { return !manager->EnterCompany(nullptr, true, nullptr, nullptr); },
       "[TDKDJManager.EnterCompany]没有要进入的企业。"},
      {"register without information", true,
       [&] { return !manager->RegisteCompany(nullptr, nullptr, vv::rtRun); },
       "[TDKDJManager.DoRegisteCompany]注册信息为空。"},
      {"register without a current agent", false,
       [&] { return !manager->RegisteCompany(RegInfo("91310000NEW001").get(), nullptr, vv::rtRun); },
       "宿主程序未提供当前扣缴义务人。"},
      {"enter without a current agent", false,
       [&] { return !manager->EnterCompany(other.get(), true, nullptr, nullptr); },
       "宿主程序未提供当前扣缴义务人。"},
      {"change without a current agent", false,
       [&] { return manager->ChangeCompany("91310000B009") == -1; },
       "宿主程序未提供当前扣缴义务人。"},
      {"caption without a current agent", false,
       [&] {
         global().platform->ClearCalls();
         manager->RefreshFrameCompanyInfo();
         return global().platform->CallsOf("SetFrameCaption").empty();
       },
       "宿主程序未提供当前扣缴义务人。"},
  };
  // This pointer keeps the record alive while the loop sets the host's current company to null,
  // and it is put back after the loop for the final check.
  vv::ComPtr<vv::IKjywrInfo> current = global().current;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().current = c.withCurrent ? current : nullptr;
    manager->GetErrorInfo()->Clear();
    EXPECT_TRUE(c.failed());
    // The text is searched for and not compared whole, because an exception message carries the
    // method's name in front of the host's reason.
    EXPECT_NE(ErrorMsg().find(c.message), std::string::npos) << ErrorMsg();
    EXPECT_EQ(Rows("SELECT * FROM PZB"), 0);
    // Id 9 belongs to the other company, so 10 is the id that a registration slipping through
    // would have taken.
    EXPECT_FALSE(Stored(10));
    EXPECT_FALSE(db().InTransaction());
  }
  global().current = current;
  EXPECT_EQ(current->GetKJYWRID(), 7) << "the current record is untouched";
}

// The area code is cut to its first four digits, so 310101 becomes 3101. ReverseFlag gives 0 for 1
// and gives 1 for both 0 and 2, so it is no plain subtraction from 1.
TEST_F(CompanyRegTest, SmallRules_AreaCodeAndReverseFlag) {
  EXPECT_EQ(vv::TDKDJManager::FormatAreaCode(""), "");
  EXPECT_EQ(vv::TDKDJManager::FormatAreaCode("310101"), "3101");
  EXPECT_EQ(vv::TDKDJManager::ReverseFlag(1), 0);
  EXPECT_EQ(vv::TDKDJManager::ReverseFlag(0), 1);
  EXPECT_EQ(vv::TDKDJManager::ReverseFlag(2), 1);
}

}  // namespace
