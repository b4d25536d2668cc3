// The login road of the company manager in-process on a real home, the manager
// served by the host's factory so that the strategies and helpers reach it: the
// start-up login with one company, several with the selector and none, a login of
// a copy, the certificate check's results, the after-login procedure, the end of
// the process through the shim's seam when the business information fails, the
// shared INI file, and the counted sub-applications.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "company/dkdj_company_login_helper.h"
#include "company/dkdj_company_mgr_impl.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "hostapp/json_bureau.h"
#include "platform/platform.h"
#include "tests/common/portal_fixture.h"
#include "tests/common/repaired_tables.h"
#include "tests/company/company_fixture.h"

namespace {

using vv::ComPtr;

// Kept at file level because the procedure given to SetAfterLoginProc carries no context; SetUp
// sets it back to zero so that one test's logins do not count in the next.
int afterLoginCalls = 0;
void CountAfterLogin(std::string&) { ++afterLoginCalls; }

// The codes in the order they were requested. The hook only records and returns, so the test
// program lives on and Login can still give its result.
std::vector<int> endRequests;
void RecordEnd(int code, void*) { endRequests.push_back(code); }

class CompanyLoginTest : public vvtest::ManagerHomeTest {
 protected:
  void SetUp() override {
    ManagerHomeTest::SetUp();
    if (HasFatalFailure()) return;
    MakeCurrentRecord();
    afterLoginCalls = 0;
    endRequests.clear();
    vvp_set_end_process_hook(&RecordEnd, nullptr);
  }
  void TearDown() override {
    vvp_set_end_process_hook(nullptr, nullptr);
    ManagerHomeTest::TearDown();
  }
  // The manager made after the companies are stored, its after-login procedure counted.
  void MakeManager() {
    ManagerHomeTest::MakeManager();
    mgr->SetAfterLoginProc(&CountAfterLogin);
  }
  // A valid company of that id and code, stored today so that the update makes no
  // download, known to the portal.
  void StoreCompany(int id, const std::string& code, int sbms = 1) {
    Exec("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, NSRSBH, DJXH, YXBZ, SBMS, GXSJ) VALUES (" +
         std::to_string(id) + ", '" + code + "', '企业" + code + "', '" + code + "', 'D" + code + "', 1, " +
         std::to_string(sbms) + ", datetime('now', 'localtime'))");
    Exec("INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS, YXBZ) VALUES (" + std::to_string(id) + ", '" + code + "', " +
         std::to_string(sbms) + ", 1)");
    vvtest::AddPortal(platform(), std::to_string(1000 + id), code, "", "clerk");
  }
  ComPtr<vv::IKjywrInfo> Company(const std::string& code) {
    ComPtr<vv::IKjywrInfos> all = mgr->GetAllCompanies();
    return all->Get(all->IndexOfCode(code));
  }
  std::string Ini() { return vvtest::ReadFile(home_->Dir() + "Common/ZIZURCompany.ini"); }
};

TEST_F(CompanyLoginTest, SystemLogin_OneCompany_CurrentBusinessInfoAfterLoginAndIni) {
  StoreCompany(1, "A1");
  platform().SetProductCode("97");
  MakeManager();
  ASSERT_TRUE(mgr->SystemLogin(nullptr)) << ErrorMsg();
  EXPECT_EQ(global().current->GetKJYWRBM(), "A1");
  // Compares pointers: the logged-in company is the list's own object, while the process-wide
  // record above is a separate one that is compared by its code.
  EXPECT_EQ(mgr->LoginKjywr().get(), Company("A1").get());
  EXPECT_GE(global().sbInfo->Count("Init"), 1);
  EXPECT_EQ(afterLoginCalls, 1);
  // The text stops at TIME= because the time that follows differs from run to run.
  EXPECT_NE(Ini().find("A1=DJXH=DA1;TIME="), std::string::npos) << Ini();
  EXPECT_TRUE(Logged("TDKDJCompanyManager.InitPreLoginInfo 当前环境的登录方式为：ptShortcut"));
  bool firstLoginRecorded = false;
  // The assignment binds last, so key and value are tested together for a record, and one match
  // anywhere among the records is enough.
  for (const auto& [key, value] : global().rdcj->records) firstLoginRecorded |= key == "isFirstLogin" && value == "True";
  EXPECT_TRUE(firstLoginRecorded);
}

TEST_F(CompanyLoginTest, SystemLogin_SeveralCompanies_TheSelectorsChoice) {
  StoreCompany(1, "A1");
  StoreCompany(2, "B2");
  platform().SetMultiCompany(true);
  global().sysConfig->Set("CanSelectCompany", true);
  MakeManager();
  ComPtr<vvhost::ScriptedMutilSelector> selector = vv::Make<vvhost::ScriptedMutilSelector>();
  // The answer is an index from zero: with A1 and B2 stored, 1 picks B2.
  selector->answers = {1};
  mgr->SetMutilSelector(selector.get());
  ComPtr<vvhost::ScriptedLoginView> loginView = vv::Make<vvhost::ScriptedLoginView>();
  loginView->otherwise = true;
  mgr->SetLoginView(loginView.get());
  ASSERT_TRUE(mgr->SystemLogin(nullptr)) << ErrorMsg();
  EXPECT_EQ(global().current->GetKJYWRBM(), "B2");
}

TEST_F(CompanyLoginTest, SystemLogin_NoCompanyAndNothingRegistered_FalseWithTheHelpersReason) {
  MakeManager();
  ComPtr<vvhost::ScriptedRegisteView> view = vv::Make<vvhost::ScriptedRegisteView>();
  mgr->SetRegisteView(view.get());
  EXPECT_FALSE(mgr->SystemLogin(nullptr));
  // The registration view is shown once, and since it registers nothing the login ends there
  // without the after-login procedure.
  EXPECT_EQ(view->Count("Execute"), 1);
  EXPECT_FALSE(ErrorMsg().empty());
  EXPECT_EQ(afterLoginCalls, 0);
}

TEST_F(CompanyLoginTest, SystemLogin_RegistrationMark_UsedOnceAndNeverLeftBehind) {
  struct Case {
    const char* name;
    bool greetingRaises;
    bool result;
  } cases[] = {
      // The registration view logged the company in: no second login.
      {"registered and greeted", false, true},
      // The login answers False: a later one must not take the mark for its own.
      {"greeting raises after the registration", true, false},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM KJYWRXXB; DELETE FROM KJYWRXXBMFB");
    MakeManager();
    ComPtr<vvhost::ScriptedRegisteView> view = vv::Make<vvhost::ScriptedRegisteView>();
    view->answers = {{0, vvtest::NewCompany(5, "NEW5")}};
    mgr->SetRegisteView(view.get());
    mgr->SetWelcomeView(vv::Make<vvtest::ActionWelcomeView>([&] {
      if (c.greetingRaises) throw vv::Exception("欢迎界面异常");
    }).get());
    EXPECT_EQ(mgr->SystemLogin(nullptr), c.result) << ErrorMsg();
    EXPECT_FALSE(mgr->LoginKjywr()) << "Login never ran";
    EXPECT_EQ(Shared()->IndexOf(vv::kSystemLoginedName), -1);

    // The next start finds the company stored: it logs in for real.
    const std::string code = "A" + std::to_string(id);
    StoreCompany(id++, code);
    MakeManager();
    mgr->SetWelcomeView(vv::Make<vvtest::ActionWelcomeView>([] {}).get());
    ASSERT_TRUE(mgr->SystemLogin(nullptr)) << ErrorMsg();
    EXPECT_EQ(mgr->LoginKjywr().get(), Company(code).get());
    EXPECT_EQ(global().current->GetKJYWRBM(), code);
  }
  EXPECT_TRUE(Logged("TDKDJSystemLoginHelperCommon.DoProcess 注册完成，设置System_Logined：NEW5"));
  EXPECT_TRUE(Logged("TDKDJCompanyManager.SystemLogin 注册向导已登录企业，使用并移除System_Logined：NEW5"));
}

TEST_F(CompanyLoginTest, SystemLogin_AMarkLeftByAnotherRoad_RemovedWhenNoCompanyComes) {
  Shared()->SetValues(vv::kSystemLoginedName, {"OLD"});
  MakeManager();
  mgr->SetRegisteView(vv::Make<vvhost::ScriptedRegisteView>().get());  // registers nothing
  EXPECT_FALSE(mgr->SystemLogin(nullptr));
  EXPECT_EQ(Shared()->IndexOf(vv::kSystemLoginedName), -1);
  EXPECT_TRUE(Logged("TDKDJCompanyManager.SystemLogin 本次登录未使用，移除System_Logined：OLD"));
}

TEST_F(CompanyLoginTest, Login_AMarkSkipsTheCertificateCheckOnceOnly) {
  StoreCompany(1, "A1");
  MakeManager();
  platform().SetRegion("31");
  global().shca->checkResult = -1;
  Shared()->SetValues(vv::kSystemLoginedName, {"A1"});
  EXPECT_TRUE(mgr->Login(Company("A1").get(), nullptr)) << ErrorMsg();
  EXPECT_EQ(global().shca->Count("SecurityCheck"), 0);
  EXPECT_EQ(Shared()->IndexOf(vv::kSystemLoginedName), -1);
  EXPECT_TRUE(Logged("TDKDJCompanyManager.DoLogin 跳过证书校验，使用并移除System_Logined：A1"));
  EXPECT_FALSE(mgr->Login(Company("A1").get(), nullptr));
  EXPECT_EQ(global().shca->Count("SecurityCheck"), 1);
}

TEST_F(CompanyLoginTest, SystemLogin_StoppedByANewTaxNumber_ItsOwnReasonNotAnOlderOne) {
  StoreCompany(1, "A1");
  Exec("UPDATE KJYWRXXB SET GXSJ = '2020-01-01 00:00:00'");  // not yet updated today
  vvhost::JsonService::Script script;
  script.ownText = true;
  script.text = R"({"data":{"qyxx":{"jcxx":{"shxydm":"A1NEW","nsrsbh":"A1NEW","djxh":"DA1","nsrmc":"企业A1"},)"
                R"("kzxx":{"sftdhy":"0","sfzdgs":"0","fbmsbbabz":"0","istfdw":"0"}},"gzwj":{}}})";
  global().jsonService->scripts["J042"] = script;
  MakeManager();
  mgr->SetWelcomeView(vv::Make<vvtest::ActionWelcomeView>([] {}).get());
  mgr->GetErrorInfo()->SetError(1, "很久以前的失败。");
  EXPECT_FALSE(mgr->SystemLogin(nullptr));
  EXPECT_EQ(ErrorMsg(), "纳税人识别号已由【A1】变更为【A1NEW】，请完成税号变更后重新登录。");
  EXPECT_GE(platform().CallIndex("RunChangeTool"), 0);
}

TEST_F(CompanyLoginTest, Login_CopyOfAValidCompanyOrNone_Refused) {
  StoreCompany(1, "A1");
  MakeManager();
  ComPtr<vv::IKjywrInfo> copy = global().kjywrManager->NewKjywrInfo();
  // The copy has the same property values as A1, so the refusal shows that the company is
  // recognised by object and not by content.
  copy->AssignProps(Company("A1").get());
  EXPECT_FALSE(mgr->Login(copy.get(), nullptr));
  EXPECT_EQ(ErrorMsg(), "指定纳税人信息不存在。");
  EXPECT_FALSE(mgr->Login(nullptr, nullptr));
  EXPECT_EQ(ErrorMsg(), "登录时未指定扣缴义务人信息。");
}

TEST_F(CompanyLoginTest, SecurityCheck_ResultsInShanghai_OnlyMinusOneStops) {
  struct Case {
    const char* name;
    const char* region;
    int sbms;
    int checkResult;
    bool loggedIn;
    bool checked;
  };
  // The two rows without a check still script -1, the result that would stop the login, so a check
  // made by mistake would show. Both 31 and 3100 count as Shanghai.
  const Case cases[] = {
      {"not Shanghai: no check", "330200", 1, -1, true, false},
      {"Shanghai, SBMS 0: no check", "31", 0, -1, true, false},
      {"Shanghai, refused", "3100", 1, -1, false, true},
      {"Shanghai, passed", "31", 1, 0, true, true},
      {"Shanghai, other result goes on", "31", 1, 2, true, true},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built before the id is raised, so the first case stores S1 under id 1 and the second S2
    // under id 2; the earlier companies stay stored.
    const std::string code = "S" + std::to_string(id);
    StoreCompany(id++, code, c.sbms);
    MakeManager();
    platform().SetRegion(c.region);
    global().shca->checkResult = c.checkResult;
    global().shca->errorInfo->SetError(1, "证书校验未通过。");
    // The double's calls add up over the cases, so only the difference tells what this login did.
    const int checksBefore = global().shca->Count("SecurityCheck");
    EXPECT_EQ(mgr->Login(Company(code).get(), nullptr), c.loggedIn) << ErrorMsg();
    EXPECT_EQ(global().shca->Count("SecurityCheck") - checksBefore, c.checked ? 1 : 0);
    // Result 2 lets the login succeed and yet leaves the check's message in the error info, so the
    // message alone does not mean a refusal.
    if (c.checked && c.checkResult != 0) {
      EXPECT_EQ(ErrorMsg(), "证书校验未通过。");
    }
  }
  EXPECT_TRUE(Logged("证书校验结果：2"));
}

TEST_F(CompanyLoginTest, Login_BusinessInfoFails_MessageAndTheProcessEndsThroughTheSeam) {
  StoreCompany(1, "A1");
  MakeManager();
  global().taxNsrManager->loadResult = -1;
  global().taxNsrManager->errorInfo->SetError(1, "加载纳税人失败。");
  EXPECT_FALSE(mgr->Login(Company("A1").get(), nullptr));
  ASSERT_FALSE(global().ui->messages.empty());
  EXPECT_EQ(global().ui->messages.back(), "系统异常，请联系服务商。");
  // Exactly one request, with code -1.
  EXPECT_EQ(endRequests, std::vector<int>{-1});
  EXPECT_EQ(afterLoginCalls, 0);
}

TEST_F(CompanyLoginTest, Login_Product93_AfterLoginSkippedAtTheFirstLoginOnly) {
  StoreCompany(1, "A1");
  StoreCompany(2, "B2");
  platform().SetProductCode("93");
  MakeManager();
  ASSERT_TRUE(mgr->Login(Company("A1").get(), nullptr)) << ErrorMsg();
  // The first login leaves the count at 0 and the second, on the same manager, raises it to 1.
  EXPECT_EQ(afterLoginCalls, 0);
  ASSERT_TRUE(mgr->Login(Company("B2").get(), nullptr)) << ErrorMsg();
  EXPECT_EQ(afterLoginCalls, 1);
}

TEST_F(CompanyLoginTest, IsMutilSubAppExist_CountedCodesAndRegistrationTypes) {
  struct Case {
    const char* name;
    std::vector<std::string> codes;
    const char* jjlx;
    bool result;
  };
  // Two counted codes are needed for true. A with 07400100010000 makes one, so false; A with
  // 01015300010000 makes two under type 42 but one under type 999.
  const Case cases[] = {
      {"two plain codes", {"A", "B"}, "", true},
      {"one plain, one uncounted", {"A", "07400100010000"}, "", false},
      {"typed code counted by a substring of the type", {"A", "01015300010000"}, "42", true},
      {"typed code with another type", {"A", "01015300010000"}, "999", false},
  };
  StoreCompany(1, "A1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the manager is made, so that the type is in the row when the manager loads
    // the company.
    Exec(std::string("UPDATE KJYWRXXB SET DJZCLX = '") + c.jjlx + "'");
    MakeManager();
    platform().SetSubAppCodes(c.codes);
    EXPECT_EQ(mgr->IsMutilSubAppExist(), c.result);
  }
}

}  // namespace
