/*
 * Drives one scripted portal from two sides: the tests set its state through the concrete pointer,
 * then ask for answers through the interface reference that Lib() returns. Both name the same
 * object, so a scripted company, result or menu shows in the next interface call. Every fixture
 * test starts from a fresh portal with two companies, a region and no current company, so a test
 * that needs one must select it first. Several calls also hand text back through reference
 * arguments, and the tests check what those hold after a refusal as well as after a success.
 */
#include "hostapp/platform_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vv::ComPtr;
using vvhost::PlatformManager;
using vvhost::PortalCompany;

class PlatformManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm_ = vv::Make<PlatformManager>();
    // The fields are company key, taxpayer number, registration number, name, QYDJXH value and tax
    // clerk. The first company has no registration number and the second no clerk; the getter
    // fallback and the failing GetBsyUser call depend on those gaps.
    pm_->AddPortalCompany({"1001", "91310000A001", "", "甲公司", "10011", "clerk-a"});
    pm_->AddPortalCompany({"1002", "91310000B002", "310000B002", "乙公司", "", ""});
    pm_->SetRegion("3100");
  }
  // The platform as the library holds it.
  vv::IPlatformManager& Lib() { return *pm_; }

  ComPtr<PlatformManager> pm_;
};

TEST_F(PlatformManagerTest, CurrentCompanyGetters_AreEmptyWithoutACurrentCompany) {
  EXPECT_EQ(Lib().GetCurrentNSRSBH(), "");
  EXPECT_EQ(Lib().GetCurrentSWDJZH(), "");
  EXPECT_EQ(Lib().GetCurrentQYMC(), "");
  EXPECT_EQ(Lib().GetCompanyKey(), "");
  EXPECT_EQ(Lib().GetCompanyName(), "");
  EXPECT_FALSE(Lib().GetCurrentVO());
  // The region is set on the portal and not on a company, so it answers even when no company is
  // current.
  EXPECT_EQ(Lib().GetCurrentXZQHDM(), "3100");
}

TEST_F(PlatformManagerTest, CurrentCompanyGetters_AnswerThePortalsStateAtTheCall) {
  ASSERT_TRUE(pm_->SetCurrent("91310000B002"));
  EXPECT_EQ(Lib().GetCurrentNSRSBH(), "91310000B002");
  EXPECT_EQ(Lib().GetCurrentSWDJZH(), "310000B002");
  EXPECT_EQ(Lib().GetCurrentQYMC(), "乙公司");
  EXPECT_EQ(Lib().GetCompanyKey(), "1002");
  // The getters keep no snapshot: after this switch the same calls answer for the other company.
  ASSERT_TRUE(pm_->SetCurrent("91310000A001"));
  EXPECT_EQ(Lib().GetCurrentSWDJZH(), "91310000A001") << "no registration number of its own: the taxpayer number";
  EXPECT_EQ(Lib().GetCurrentVO()->GetValue("QYDJXH", 0), "10011");
  EXPECT_EQ(Lib().GetCurrentVO()->GetValue("NOSUCH", 0), "");
}

TEST_F(PlatformManagerTest, SwitchCompanyContext_AnswersZeroOnlyWhenItSwitched) {
  struct Case {
    const char* name;
    std::string taxNo;
    int forced;  // 0: the portal's own outcome
    bool switched;
  } cases[] = {
      {"known number", "91310000B002", 0, true},
      {"number in other letter case", "91310000b002", 0, false},
      {"unknown number", "NOSUCH", 0, false},
      {"empty number", "", 0, false},
      {"portal refuses", "91310000B002", 7, false},
  };
  for (const Case& c : cases) {
    // Every case starts from the first company again. Otherwise a successful switch in one case
    // would leave the second company current, and a later refusal could not be told from a switch.
    pm_->SetCurrent("91310000A001");
    if (c.forced) pm_->SetResult("SwitchCompanyContext", c.forced);
    const int result = Lib().SwitchCompanyContext(c.taxNo);
    // Cleared once the result is taken, so the scripted refusal cannot reach another case.
    pm_->ClearResult("SwitchCompanyContext");
    EXPECT_EQ(result == 0, c.switched) << c.name;
    if (c.forced) {
      EXPECT_EQ(result, c.forced) << c.name;
    }
    // A refusal must leave the current company alone: with the forced 7 the number is known, yet
    // 91310000A001 stays current.
    EXPECT_EQ(Lib().GetCurrentNSRSBH(), c.switched ? c.taxNo : "91310000A001") << c.name;
  }
}

TEST_F(PlatformManagerTest, GetCompanyList_GivesOneParameterTextPerCompany) {
  // The call appends and does not clear: one entry goes in, and "kept" plus two companies come
  // out.
  std::vector<std::string> list{"kept"};
  ASSERT_TRUE(Lib().GetCompanyList(list));
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "QYSBH=91310000A001;QYMC=甲公司;COMPANYID=1001;",
                                            "QYSBH=91310000B002;QYMC=乙公司;COMPANYID=1002;"}));
  pm_->SetCompanyListReadable(false);
  EXPECT_FALSE(Lib().GetCompanyList(list));
}

TEST_F(PlatformManagerTest, Registration_ClerkThenCompany_TheCompanyIsKnownWithItsClerk) {
  std::string clerk, t1, t2, t3, params;
  pm_->SetCurrent("91310000B002");
  EXPECT_NE(Lib().GetBsyUser(clerk, t1, t2, t3, params), 0) << "the company has no tax clerk";
  EXPECT_EQ(clerk, "");

  params = "SyncType=2";
  // The clerk id written here is the link between the two registrations: AddCompany takes it, and
  // GetBsyUser must give the same id back for the new company.
  ASSERT_EQ(Lib().AddBsyUser("13800000000", "", "超级管理员", "admin", "", "", clerk, params), 0);
  EXPECT_FALSE(clerk.empty());
  std::string companyId;
  params = "XZQHDM=3100";
  ASSERT_EQ(Lib().AddCompany("", clerk, "91310000C003", "丙公司", "00C003", companyId, params), 0);
  EXPECT_EQ(Lib().GetCompanyId("91310000C003"), companyId);
  EXPECT_EQ(Lib().GetCompanyId("91310000c003"), "") << "the portal compares numbers exactly";

  EXPECT_NE(Lib().AddCompany("", clerk, "91310000C003", "丙公司", "00C003", companyId, params), 0)
      << "a number registered already is refused";
  // GetBsyUser takes no company argument and answers for the current one, so the new company has
  // to be selected first.
  ASSERT_EQ(Lib().SwitchCompanyContext("91310000C003"), 0);
  std::string clerkAgain;
  EXPECT_EQ(Lib().GetBsyUser(clerkAgain, t1, t2, t3, params), 0);
  EXPECT_EQ(clerkAgain, clerk);
}

TEST_F(PlatformManagerTest, DeleteCompany_RemovesItAndTheCurrentCompanyWithIt) {
  std::string params;
  pm_->SetCurrent("91310000A001");
  ASSERT_EQ(Lib().DeleteCompany(Lib().GetCompanyKey(), "", "clerk-a", params), 0);
  EXPECT_EQ(Lib().GetCompanyId("91310000A001"), "");
  EXPECT_EQ(Lib().GetCurrentNSRSBH(), "");
  EXPECT_NE(Lib().DeleteCompany("1001", "", "clerk-a", params), 0) << "already gone";
  // A scripted code replaces the real deletion: 5 comes back and company 1002 stays, which leaves
  // one of the two companies from SetUp.
  pm_->SetResult("DeleteCompany", 5);
  EXPECT_EQ(Lib().DeleteCompany("1002", "", "", params), 5);
  EXPECT_EQ(pm_->PortalCompanies().size(), 1u);
}

TEST_F(PlatformManagerTest, WriteRecordAndVO_StoreTheFieldsForTheCompanyKey) {
  pm_->SetCurrent("91310000A001");
  auto vo = Lib().GetCurrentVO();
  vo->SetValue("QYMC", "甲公司（新）");
  ASSERT_TRUE(Lib().WriteVO(Lib().GetCompanyKey(), vo.get()));
  auto rec = Lib().NewRecord();
  rec->SetValue("DSDJZH", "D1");
  ASSERT_TRUE(Lib().WriteRecord("1001", rec.get()));
  EXPECT_FALSE(Lib().WriteRecord("9999", rec.get())) << "no company of that key";
  // WriteVO answers a bool, so a scripted 0 means failure here, while for SwitchCompanyContext and
  // DeleteCompany 0 means success.
  pm_->SetResult("WriteVO", 0);
  EXPECT_FALSE(Lib().WriteVO("1001", vo.get()));

  // Of the four writes, the one with the unknown key and the one scripted to fail leave no record.
  // The two accepted ones remain in call order.
  ASSERT_EQ(pm_->WrittenRecords().size(), 2u);
  EXPECT_EQ(pm_->WrittenRecords()[0].operation, "WriteVO");
  EXPECT_EQ(pm_->WrittenRecords()[0].fields.at("QYMC"), "甲公司（新）");
  EXPECT_EQ(pm_->WrittenRecords()[1].companyKey, "1001");
  EXPECT_EQ(pm_->WrittenRecords()[1].fields.at("DSDJZH"), "D1");
}

TEST_F(PlatformManagerTest, SetCurrentCompany_ByPortalId) {
  Lib().SetCurrentCompany(1002, "");
  EXPECT_EQ(Lib().GetCurrentNSRSBH(), "91310000B002");
  Lib().SetCurrentCompany(-1, "");
  EXPECT_EQ(Lib().GetCurrentNSRSBH(), "91310000B002") << "an unknown id changes nothing";
}

TEST_F(PlatformManagerTest, Menus_ListedAndShownOrHiddenByCommaCodes) {
  pm_->SetMenus({"ZIZUR-01-00-00-00-00", "ZIZUR-02-00-00-00-00", "ERVNU-ZIZUR2"});
  EXPECT_EQ(Lib().GetAllMenus().size(), 3u);
  // Only the listed codes change. The second menu is never named and stays visible, and the third
  // is hidden here and shown again by the next call.
  Lib().SetMenusVisible("ZIZUR-01-00-00-00-00,ERVNU-ZIZUR2", false);
  Lib().SetMenusVisible("ERVNU-ZIZUR2", true);
  EXPECT_FALSE(pm_->MenuVisible("ZIZUR-01-00-00-00-00"));
  EXPECT_TRUE(pm_->MenuVisible("ZIZUR-02-00-00-00-00"));
  EXPECT_TRUE(pm_->MenuVisible("ERVNU-ZIZUR2"));
}

TEST_F(PlatformManagerTest, Functions_StateAndCallAnswerAsScripted) {
  EXPECT_EQ(Lib().GetFuncState("L3"), "");
  pm_->SetFuncState("L3", "1");
  // The answer is bound to function and operation together. It replaces the caller's text, so
  // "nsrsbh=A;" comes back as "showShade=1;", while an operation without an answer leaves the text
  // as it was.
  pm_->SetFuncAnswer("L3", "L3001-05", "showShade=1;");
  EXPECT_EQ(Lib().GetFuncState("L3"), "1");
  std::string params = "nsrsbh=A;";
  EXPECT_EQ(Lib().CallFunc("L3", "L3001-05", params), 0);
  EXPECT_EQ(params, "showShade=1;");
  std::string untouched = "x=1;";
  EXPECT_NE(Lib().CallFunc("L3", "OTHER", untouched), 0);
  EXPECT_EQ(untouched, "x=1;");
}

TEST_F(PlatformManagerTest, SetParam_ReplacesAKeyOrAppendsIt) {
  std::string params = "act=2;sh=A001;";
  // The key is absent, so it goes to the end; the value keeps its own equals sign. The next call
  // finds sh and changes A001 to B002 in its place, before the appended key.
  Lib().SetParam(params, "qrnInnerURL", "http://x/y?a=1");
  Lib().SetParam(params, "sh", "B002");
  EXPECT_EQ(params, "act=2;sh=B002;qrnInnerURL=http://x/y?a=1;");
}

TEST_F(PlatformManagerTest, EncodePassword_IsStableNeverClearAndNotRecorded) {
  pm_->SetPasswordIterations(1000);
  const std::string a = Lib().EncodePassword("Secret#1");
  EXPECT_EQ(a, Lib().EncodePassword("Secret#1"));
  EXPECT_NE(a, Lib().EncodePassword("Secret#2"));
  EXPECT_EQ(a.find("Secret"), std::string::npos);
  // The portal records argument texts for the tests to read, so no recorded call may hold the
  // clear password.
  for (const auto& call : pm_->Calls()) EXPECT_EQ(call.Text().find("Secret"), std::string::npos) << call.Text();
}

TEST_F(PlatformManagerTest, Calls_AreRecordedInOrderWithTheirArguments) {
  // Drops what was recorded earlier, because the comparison below expects exactly the calls of
  // this test.
  pm_->ClearCalls();
  std::string message;
  Lib().SetFrameCaption(1, "甲公司");
  Lib().TaxNoChanged("NEW1", "OLD1", message);
  Lib().SetMenusVisible("A,B", true);
  std::string params = "ignoreNgHzErr=1;";
  Lib().RunChangeTool("OLD1", "NEW1", params);
  std::vector<std::string> texts;
  for (const auto& call : pm_->Calls()) texts.push_back(call.Text());
  // The empty message is still written as an argument, so the second text ends in a comma and a
  // space before the bracket. A bool is written as the word True.
  EXPECT_EQ(texts, (std::vector<std::string>{"SetFrameCaption(1, 甲公司)", "TaxNoChanged(NEW1, OLD1, )",
                                             "SetMenusVisible(A,B, True)",
                                             "RunChangeTool(OLD1, NEW1, ignoreNgHzErr=1;)"}));
  EXPECT_EQ(pm_->CallsOf("TaxNoChanged").size(), 1u);
  EXPECT_EQ(pm_->FrameCaption(1), "甲公司");
}

TEST_F(PlatformManagerTest, ProductStartParamsAndUpgradeError_AnswerTheScript) {
  pm_->SetProductCode("VQT2");
  pm_->SetVQT(false, true);
  pm_->SetTaxBureau(2);
  pm_->SetProductDir("93", "/opt/p93/");
  pm_->SetStartParam("ticket", "T-1");
  pm_->SetUpgradeError(3, "升级失败");
  EXPECT_EQ(Lib().GetProductCode(), "VQT2");
  EXPECT_FALSE(Lib().IsVQT());
  EXPECT_TRUE(Lib().IsVQT2());
  EXPECT_EQ(Lib().GetTaxBureau(), 2);
  EXPECT_EQ(Lib().GetProductDir("93"), "/opt/p93/");
  EXPECT_EQ(Lib().GetProductDir("97"), "");
  EXPECT_EQ(Lib().GetStartParam("ticket"), "T-1");
  EXPECT_EQ(Lib().GetStartParam("nsrsbh"), "");
  std::string text;
  EXPECT_EQ(Lib().GetUpgradeError(text), 3);
  EXPECT_EQ(text, "升级失败");
  // The sub-application codes are appended too: one entry before the call and two scripted codes
  // make three.
  std::vector<std::string> codes{"first"};
  pm_->SetSubAppCodes({"07400100010000", "01015300010000"});
  Lib().GetSubAppCodes(codes);
  EXPECT_EQ(codes.size(), 3u);
}

}  // namespace
