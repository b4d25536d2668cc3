// The agent in the enterprise portal (found, repaired in letter case, registered
// with its clerk and declaration account) and the declaration-password check with
// the tax bureau's transaction 6028, through the recording platform and a scripted
// bureau; the password stays out of every trace, log, call record and file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/host/global_access_intf.h"
#include "hostapp/progress_views.h"
#include "tests/common/portal_fixture.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "withholding/epportal_reg.h"

namespace {

namespace fs = std::filesystem;
using vv::ComPtr;

// The two Chinese characters have different bytes in GBK and UTF-8, so a digest taken over the
// wrong encoding cannot match the one below; plain digits alone would not show the difference.
constexpr const char* kPassword = "密码123";
// MD5 of the GBK bytes of kPassword, as the bureau expects it.
constexpr const char* kPasswordDigest = "02f88a4aa6f292882bedfeabe132b4d6";

// Works with two agents: company (key 7) is the current one, and agent (key 8) is the one checked
// or registered. Many tests look at both, because work done for agent must leave company and the
// current record as they were.
class EpportalTest : public vvtest::DKDJManagerTest {
 protected:
  void SetUp() override {
    DKDJManagerTest::SetUp();
    // Registering fails without a region. ResetPortal puts a new platform in place, so a test that
    // calls it and then registers has to set the region again.
    platform().SetRegion("310000");
    agent = global().kjywrManager->AddCompany(8, "91310000B002", "乙公司");
  }

  vv::TDKDJManager& impl() { return *static_cast<vv::TDKDJManager*>(manager.get()); }
  // Looked up at each call, so it follows ResetPortal; a reference held across a reset would
  // belong to the old platform.
  vvhost::PlatformManager& platform() { return *global().platform; }
  vvhost::NetManager& bureau() { return *global().taxNetManager; }
  // A fresh portal without companies, calls or forced results.
  void ResetPortal() { global().platform = vv::Make<vvhost::PlatformManager>(); }
  void SetSBMMCheck(bool on) { global().sysConfig->Set("SBMMCheck", on); }
  void SetUserValue(const std::string& ident, const std::string& value) {
    global().GetUserConfig()->WriteString(vv::kDefaultClerkSection, ident, value);
  }
  std::vector<std::string> PlatformCallNames() { return platform().CallNames(); }
  int PlatformCallIndex(const std::string& name) { return platform().CallIndex(name); }
  std::string OnlyCall(const std::string& name) { return vvtest::OnlyCall(platform(), name); }
  void AddPortal(const std::string& id, const std::string& nsrsbh, const std::string& djxh = "",
                 const std::string& clerk = "") {
    vvtest::AddPortal(platform(), id, nsrsbh, djxh, clerk);
  }

  ComPtr<vv::IKjywrInfo> agent;
};

// --- the declaration-password check ----------------------------------------------------

TEST_F(EpportalTest, SBMMCheck_SwitchOff_PassesWithoutRequestOrProgress) {
  // With the switch off the check answers true at once, and neither the bureau nor the progress
  // view is touched.
  SetSBMMCheck(false);
  auto view = vv::Make<vvhost::RecordingProgressView>();
  EXPECT_TRUE(impl().DoSBMMCheckWhileReg(agent.get(), kPassword, view.get()));
  EXPECT_TRUE(bureau().transactions.empty());
  EXPECT_TRUE(view->Calls().empty());
}

TEST_F(EpportalTest, SBMMCheck_BureauAnswers_FailOnChannelFailuresAndRefusalsOnly) {
  // Answers 1 and 2 are the bureau's refusals, and -1, 8001 and the listed 9000 numbers are
  // channel failures. Another answer such as 3 does not block the registration.
  struct Case {
    const char* name;
    int answer;
    bool passes;
  };
  const Case cases[] = {
      {"accepted", 0, true},       {"other answer", 3, true},    {"refused 1", 1, false},
      {"refused 2", 2, false},     {"channel -1", -1, false},    {"channel 8001", 8001, false},
      {"channel 9001", 9001, false}, {"channel 9002", 9002, false}, {"channel 9999", 9999, false},
  };
  SetSBMMCheck(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bureau().results["6028"] = c.answer;
    bureau().errorMsg = std::string("税务机关：") + c.name;
    std::string currentAtRequest;
    // Runs in the middle of the request and notes who is current then. It has to be agent 8, while
    // the checks after the call expect agent 7 again: the current record is swapped for the
    // request only.
    bureau().onExecute = [&](const vvhost::NetTransaction&) {
      currentAtRequest = vv::GetCurrentKjywrInfo()->GetKJYWRBM();
    };
    manager->GetErrorInfo()->Clear();
    auto view = vv::Make<vvhost::RecordingProgressView>();

    EXPECT_EQ(impl().DoSBMMCheckWhileReg(agent.get(), kPassword, view.get()), c.passes);
    EXPECT_EQ(currentAtRequest, "91310000B002");
    EXPECT_EQ(company->GetKJYWRBM(), "91310000A001");
    EXPECT_EQ(company->GetKJYWRID(), 7);
    EXPECT_EQ(vv::GetCurrentKjywrInfo()->GetKJYWRBM(), "91310000A001");
    // Exactly one start and one finish, on failure as on success, so the progress view is not left
    // open.
    ASSERT_EQ(view->Calls().size(), 2u);
    EXPECT_EQ(view->Calls().front().rfind("Start(正在校验申报密码，请稍后。", 0), 0u) << view->Calls().front();
    EXPECT_EQ(view->Calls().back(), "Finish()");
    if (c.passes) {
      EXPECT_EQ(ErrorCode(), 0);
    } else {
      // The code is 1 for each failure here, even for 8001; the reason travels in the bureau's
      // message.
      EXPECT_EQ(ErrorCode(), 1);
      EXPECT_EQ(ErrorMsg(), bureau().errorMsg);
    }
  }
}

TEST_F(EpportalTest, SBMMCheck_Request_Is6028WithMd5OfGbkPassword) {
  SetSBMMCheck(true);
  // A null progress view is allowed: the request is still sent.
  EXPECT_TRUE(impl().DoSBMMCheckWhileReg(agent.get(), kPassword, nullptr));
  ASSERT_EQ(bureau().transactions.size(), 1u);
  EXPECT_EQ(bureau().transactions[0]->code, "6028");
  EXPECT_EQ(bureau().transactions[0]->head->Password(), kPasswordDigest);
}

TEST_F(EpportalTest, SBMMCheck_Password_NeverInTraceLogCallRecordsOrFiles) {
  SetSBMMCheck(true);
  // One refused and one accepted run come first, so the traces of both paths are among the texts
  // searched below.
  bureau().results["6028"] = 1;
  ASSERT_FALSE(impl().DoSBMMCheckWhileReg(agent.get(), kPassword, nullptr));
  bureau().results["6028"] = 0;
  ASSERT_TRUE(impl().DoSBMMCheckWhileReg(agent.get(), kPassword, nullptr));

  std::vector<std::string> seen;
  for (const vvhost::Debugger::Line& line : debugger().Lines()) {
    seen.push_back(line.text);
    seen.push_back(line.info);
  }
  for (const std::string& line : global().operLog) seen.push_back(line);
  for (const vvhost::PlatformCall& c : platform().Calls()) seen.push_back(c.Text());
  for (const std::string& c : global().Calls()) seen.push_back(c);
  for (const std::string& c : bureau().Calls()) seen.push_back(c);
  for (const auto& t : bureau().transactions)
    for (const std::string& c : t->head->Calls()) seen.push_back(c);
  // Goes through the whole home directory of the test, so a password stored by any of the layers
  // in a file there is found too.
  for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    seen.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Split in two literals because a hex escape takes in all hex digits that follow: written
  // together, 123 would become part of the last escape.
  const std::string gbkPassword = "\xC3\xDC\xC2\xEB" "123";
  // Without a single trace line the search below would pass without showing anything about the
  // log.
  ASSERT_FALSE(debugger().Lines().empty());
  for (const std::string& text : seen) {
    // Three forms are searched for: the text as typed, its GBK bytes and the digest, which must
    // not be written down either.
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_EQ(text.find(gbkPassword), std::string::npos);
    EXPECT_EQ(text.find(kPasswordDigest), std::string::npos) << text;
  }
}

TEST_F(EpportalTest, SBMMCheck_HostRaisesDuringRequest_PutsCompanyBackAndFinishes) {
  SetSBMMCheck(true);
  // The exception strikes while agent 8 is current. Putting the company back and finishing the
  // progress must therefore happen on the way out as well, and the caller sees false with code
  // 1000001 instead of the exception.
  bureau().onExecute = [](const vvhost::NetTransaction&) { throw std::runtime_error("网络中断"); };
  auto view = vv::Make<vvhost::RecordingProgressView>();
  EXPECT_FALSE(impl().DoSBMMCheckWhileReg(agent.get(), kPassword, view.get()));
  EXPECT_EQ(company->GetKJYWRBM(), "91310000A001");
  EXPECT_EQ(view->Calls().back(), "Finish()");
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.DoSBMMCheckWhileReg]网络中断");
}

// --- whether the portal holds the agent ------------------------------------------------

TEST_F(EpportalTest, IsExist_FindsAgentByCodeOldCodeOrTaxManagementSerial) {
  // Without tax management the portal's number is compared with the agent's code and then its old
  // code. With it, the serials decide: 10011 against 20022 fails, a portal entry without a serial
  // counts as a match, but an agent without one does not match 20022. On a match taxNo is the
  // portal's number, which can be the old code.
  struct Case {
    const char* name;
    const char* code;
    const char* oldCode;
    const char* djxh;
    bool nsgl;
    const char* portalTaxNo;
    const char* portalDJXH;
    bool exists;
    const char* taxNo;
  };
  const Case cases[] = {
      {"agent code", "91310000B002", "", "", false, "91310000B002", "", true, "91310000B002"},
      {"old agent code", "91310000B002", "310000B002", "", false, "310000B002", "", true, "310000B002"},
      {"old code empty never matches an entry without number", "91310000B002", "", "", false, "", "", false, ""},
      {"no match", "91310000B002", "310000B002", "", false, "91310000C003", "", false, ""},
      {"tax management, same serial", "91310000B002", "", "10011", true, "91310000C003", "10011", true,
       "91310000C003"},
      {"tax management, portal without serial", "91310000B002", "", "", true, "91310000C003", "", true,
       "91310000C003"},
      {"tax management, other serial", "91310000B002", "", "10011", true, "91310000C003", "20022", false, ""},
      {"tax management, agent without serial", "91310000B002", "", "", true, "91310000C003", "20022", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPortal();
    AddPortal("1001", c.portalTaxNo, c.portalDJXH);
    // The tax-management cases need a current company, since its entry is the one whose serial is
    // compared.
    platform().SetCurrent(c.portalTaxNo);
    global().subAppInfo->nsgl = c.nsgl;
    agent->SetKJYWRBM(c.code);
    agent->SetPropTextByName("KJYWRBM_OLD", c.oldCode);
    agent->SetDJXH(c.djxh);
    std::string taxNo;
    EXPECT_EQ(manager->IsExistCompanyInEpportal(agent.get(), taxNo), c.exists);
    EXPECT_EQ(taxNo, c.taxNo);
    // Whatever the answer, a plain lookup must leave the portal's list as it was; deleting is kept
    // for copies that differ in letter case.
    EXPECT_EQ(platform().PortalCompanies().size(), 1u);
    EXPECT_TRUE(platform().CallsOf("DeleteCompany").empty());
  }
}

TEST_F(EpportalTest, IsExist_UnreadableList_FailsWithReason) {
  platform().SetCompanyListReadable(false);
  std::string taxNo;
  EXPECT_FALSE(manager->IsExistCompanyInEpportal(agent.get(), taxNo));
  // False alone would look like an agent that is not registered; the code and message tell that
  // the list could not be read.
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(ErrorMsg(), "获取门户注册企业信息失败");
}

TEST_F(EpportalTest, IsExist_TaxManagementWithoutCurrentCompany_LogsAndAnswersFalse) {
  // No portal company is current, so there is no serial to compare. The answer is false with a log
  // line.
  global().subAppInfo->nsgl = true;
  std::string taxNo;
  EXPECT_FALSE(manager->IsExistCompanyInEpportal(agent.get(), taxNo));
  std::vector<std::string> logs = LogWs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), vv::kNoNSGLVOLog), logs.end());
}

TEST_F(EpportalTest, IsExist_OtherLetterCase_DeletesPortalCopyAndSwitchesBack) {
  AddPortal("1001", "91310000A001");
  // The entry differs from the agent's code in the letter b alone. It is removed and the answer is
  // false, so the caller registers the agent anew under the right spelling.
  AddPortal("1002", "91310000b002", "", "clerk9");
  platform().SetCurrent("91310000A001");
  std::string taxNo;
  EXPECT_FALSE(manager->IsExistCompanyInEpportal(agent.get(), taxNo));
  // The caller gets the number in the agent's own spelling, not the portal's.
  EXPECT_EQ(taxNo, "91310000B002");
  ASSERT_EQ(platform().PortalCompanies().size(), 1u);
  EXPECT_EQ(platform().PortalCompanies()[0].nsrsbh, "91310000A001");
  EXPECT_EQ(OnlyCall("DeleteCompany"), "DeleteCompany(1002, , clerk9, )");
  ASSERT_TRUE(platform().Current());
  // The copy is switched to before it is deleted, so the company that was current has to be made
  // current again afterwards.
  EXPECT_EQ(platform().Current()->nsrsbh, "91310000A001");
}

// A portal copy in other letter case that cannot be reached for certain is left
// alone, and the agent counts as present, so that the caller registers no second
// copy beside it.
TEST_F(EpportalTest, IsExist_OtherLetterCaseUnreachable_DeletesNothingAndCountsAsPresent) {
  struct Case {
    const char* name;
    const char* portalId;  // "" makes the portal name no company key
    int switchResult;      // 0: the portal's own outcome
    const char* log;
  };
  const Case cases[] = {
      {"switch fails", "1002", 5,
       "[TDKDJManager.IsExistCompanyInEpportal] 门户切换企业[91310000b002]失败，未删除门户中的企业。"},
      {"no company key", "", 0,
       "[TDKDJManager.IsExistCompanyInEpportal] 门户企业[91310000b002]的企业ID为空，未删除门户中的企业。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPortal();
    debugger().ClearLines();
    AddPortal("1001", "91310000A001");
    AddPortal(c.portalId, "91310000b002");
    platform().SetCurrent("91310000A001");
    // A result is forced for the failing switch alone. In the other case the portal acts normally,
    // and the lacking company key is what stops the deletion.
    if (c.switchResult != 0) platform().SetResult("SwitchCompanyContext", c.switchResult);
    std::string taxNo;
    EXPECT_TRUE(manager->IsExistCompanyInEpportal(agent.get(), taxNo));
    EXPECT_EQ(taxNo, "91310000B002");
    EXPECT_EQ(platform().PortalCompanies().size(), 2u);
    EXPECT_TRUE(platform().CallsOf("DeleteCompany").empty());
    std::vector<std::string> logs = LogWs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), c.log), logs.end());
    // Even after a failed attempt the portal stays on the company it had before.
    ASSERT_TRUE(platform().Current());
    EXPECT_EQ(platform().Current()->nsrsbh, "91310000A001");
  }
}

// --- registering the agent in the portal ------------------------------------------------

TEST_F(EpportalTest, Registe_SingleCompanyPortal_AddsCompanyThenClerkThenAccount) {
  EXPECT_TRUE(manager->RegisteEpportalCompany(agent.get()));
  // Here the company has to come first, because the clerk is added with the key 1001 that
  // AddCompany gave.
  EXPECT_LT(PlatformCallIndex("AddCompany"), PlatformCallIndex("AddBsyUser"));
  // 00B002 is the last six characters of 91310000B002; the same six go to the declaration account.
  EXPECT_EQ(OnlyCall("AddCompany"), "AddCompany(, , 91310000B002, 91310000B002, 00B002, , XZQHDM=310000)");
  EXPECT_EQ(OnlyCall("AddBsyUser"), "AddBsyUser(13000000000, , 超级管理员, admin, , 1001, , SyncType=2)");
  EXPECT_EQ(OnlyCall("RegisterDeclareAccount"),
            "RegisterDeclareAccount(1001, 91310000B002, 00B002, XZQHDM=310000, 0)");
  ASSERT_EQ(platform().PortalCompanies().size(), 1u);
  EXPECT_EQ(platform().PortalCompanies()[0].clerkId, "clerk1");
  ASSERT_FALSE(global().operLog.empty());
  EXPECT_EQ(global().operLog.back(), "门户新增企业：税号[91310000B002]，企业ID[1001]");
}

TEST_F(EpportalTest, Registe_MultiCompanyPortal_AddsClerkBeforeCompany) {
  platform().SetMultiCompany(true);
  EXPECT_TRUE(manager->RegisteEpportalCompany(agent.get()));
  // The order is turned round: the clerk is made without a company key, and the company is then
  // added with the new clerk1.
  EXPECT_LT(PlatformCallIndex("AddBsyUser"), PlatformCallIndex("AddCompany"));
  EXPECT_EQ(OnlyCall("AddBsyUser"), "AddBsyUser(13000000000, , 超级管理员, admin, , , , SyncType=2)");
  EXPECT_EQ(OnlyCall("AddCompany"), "AddCompany(, clerk1, 91310000B002, 91310000B002, 00B002, , XZQHDM=310000)");
  EXPECT_EQ(platform().CallsOf("RegisterDeclareAccount").size(), 1u);
}

TEST_F(EpportalTest, Registe_Failures_StopWithReasonAndNothingAfter) {
  // Each case stops at one step, and notCalled names the step that would have come next. In the
  // multi-company portal the clerk comes before the company, so a refused company is checked
  // against the account and a refused clerk against the company.
  struct Case {
    const char* name;
    bool multi;
    // The region is written into a parameter string such as XZQHDM=310000. A semicolon in it would
    // start a further parameter, so the value is refused before the portal is called.
    const char* region;
    const char* failing;  // the platform operation forced to refuse, "" for none
    const char* message;
    const char* log;      // "" when none is expected
    const char* notCalled;
  };
  const Case cases[] = {
      {"no region", false, "", "", "获取行政区划代码失败。", "", "AddCompany"},
      {"region holding the separator", false, "310000;SyncType=9", "",
       "行政区划代码含有参数分隔符“;”，不能写入参数串：310000;SyncType=9", "", "AddCompany"},
      {"single, company refused", false, "310000", "AddCompany", "新增企业信息失败。",
       "TDKDJManager.DoReisteEpportal 新增企业信息失败", "AddBsyUser"},
      {"multi, company refused", true, "310000", "AddCompany", "新增企业信息失败。",
       "TDKDJManager.DoReisteEpportal 新增企业信息失败", "RegisterDeclareAccount"},
      {"clerk refused", true, "310000", "AddBsyUser", "新增办税员信息失败。",
       "TDKDJManager.DoReisteEpportal 新增办税员信息失败", "AddCompany"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPortal();
    platform().SetMultiCompany(c.multi);
    platform().SetRegion(c.region);
    // A result other than 0 makes the portal operation refuse; "" leaves it to the platform
    // itself.
    if (*c.failing) platform().SetResult(c.failing, 3);
    debugger().ClearLines();
    global().operLog.clear();
    EXPECT_FALSE(manager->RegisteEpportalCompany(agent.get()));
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorMsg(), c.message);
    EXPECT_TRUE(platform().CallsOf(c.notCalled).empty());
    // The operation log records companies that were added, so a stopped registration leaves no
    // entry.
    EXPECT_TRUE(global().operLog.empty());
    if (*c.log) {
      std::vector<std::string> logs = Logs();
      EXPECT_NE(std::find(logs.begin(), logs.end(), c.log), logs.end());
    }
  }
}

TEST_F(EpportalTest, Registe_ShortPaddedTaxNo_SixIsWholeTrimmedNumberAndNameUntrimmed) {
  // Trimmed, the number has four characters, fewer than six, so the whole of AB12 is used where
  // the last six are asked for. The field after the tax number keeps the spaces.
  agent->SetKJYWRBM(" AB12 ");
  EXPECT_TRUE(manager->RegisteEpportalCompany(agent.get()));
  EXPECT_EQ(OnlyCall("AddCompany"), "AddCompany(, , AB12,  AB12 , AB12, , XZQHDM=310000)");
  EXPECT_EQ(OnlyCall("RegisterDeclareAccount"), "RegisterDeclareAccount(1001, AB12, AB12, XZQHDM=310000, 0)");
}

TEST_F(EpportalTest, Registe_OtherDeclarationMode_RegistersNoAccount) {
  // With this declaration mode the company is still added and the call succeeds; just the account
  // step is left out.
  agent->SetPropTextByName("SBMS", "1");
  EXPECT_TRUE(manager->RegisteEpportalCompany(agent.get()));
  EXPECT_TRUE(platform().CallsOf("RegisterDeclareAccount").empty());
}

TEST_F(EpportalTest, Registe_CompanyWithClerk_AddsNoClerk) {
  // The current portal company already has a clerk, so clerk7 is passed on to AddCompany and no
  // second clerk is made.
  AddPortal("1001", "91310000A001", "", "clerk7");
  platform().SetCurrent("91310000A001");
  platform().SetMultiCompany(true);
  EXPECT_TRUE(manager->RegisteEpportalCompany(agent.get()));
  EXPECT_TRUE(platform().CallsOf("AddBsyUser").empty());
  EXPECT_EQ(OnlyCall("AddCompany"), "AddCompany(, clerk7, 91310000B002, 91310000B002, 00B002, , XZQHDM=310000)");
}

TEST_F(EpportalTest, Registe_DefaultClerkSettings_UsedWhenValid) {
  struct Case {
    const char* name;
    // A stored mobile number is used if it has eleven digits: 1391234 has seven, so the default
    // 13000000000 goes to the portal.
    const char* mobile;  // nullptr: not set
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {"defaults", nullptr, nullptr, "AddBsyUser(13000000000, , 超级管理员, admin, , 1001, , SyncType=2)"},
      {"set", "13912345678", "boss", "AddBsyUser(13912345678, , 超级管理员, boss, , 1001, , SyncType=2)"},
      {"mobile not eleven digits", "1391234", "admin",
       "AddBsyUser(13000000000, , 超级管理员, admin, , 1001, , SyncType=2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPortal();
    platform().SetRegion("310000");
    // The settings outlive ResetPortal and stay for the following cases, so the case without any
    // has to run first.
    if (c.mobile) SetUserValue(vv::kDefaultClerkMobileIdent, c.mobile);
    if (c.code) SetUserValue(vv::kDefaultClerkCodeIdent, c.code);
    EXPECT_TRUE(manager->RegisteEpportalCompany(agent.get()));
    EXPECT_EQ(OnlyCall("AddBsyUser"), c.expected);
  }
}

TEST_F(EpportalTest, Registe_ClerkStepRaises_LogsAndRegistersOn) {
  platform().SetMultiCompany(true);
  global().userConfig = nullptr;  // the settings cannot be reached: the clerk step raises
  // A clerk step that raises does not stop the registration, unlike a portal that refuses the
  // clerk. The company is then added without a clerk and the account is still registered.
  EXPECT_TRUE(manager->RegisteEpportalCompany(agent.get()));
  std::vector<std::string> logs = Logs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), "企业新增办税员信息失败。"), logs.end());
  EXPECT_TRUE(platform().CallsOf("AddBsyUser").empty());
  EXPECT_EQ(OnlyCall("AddCompany"), "AddCompany(, , 91310000B002, 91310000B002, 00B002, , XZQHDM=310000)");
  EXPECT_EQ(platform().CallsOf("RegisterDeclareAccount").size(), 1u);
}

TEST_F(EpportalTest, NoRecord_FailsWithExceptionCodeAndNeverRaises) {
  std::string taxNo;
  EXPECT_FALSE(manager->RegisteEpportalCompany(nullptr));
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(ErrorMsg().rfind("[TDKDJManager.RegisteEpportalCompany]", 0), 0u) << ErrorMsg();
  AddPortal("1001", "91310000A001");
  // Cleared so that the 1000001 checked next must come from the lookup and not from the
  // registration above.
  manager->GetErrorInfo()->Clear();
  EXPECT_FALSE(manager->IsExistCompanyInEpportal(nullptr, taxNo));
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_TRUE(platform().CallsOf("AddCompany").empty());
  SetSBMMCheck(true);
  EXPECT_FALSE(impl().DoSBMMCheckWhileReg(nullptr, kPassword, nullptr));
  // A null record fails before the request goes out, and the current company is still the old one.
  EXPECT_TRUE(bureau().transactions.empty());
  EXPECT_EQ(company->GetKJYWRBM(), "91310000A001");
}

}  // namespace
