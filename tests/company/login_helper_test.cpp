// The system-login helpers over a company-manager stand-in, the real operator
// manager and the recording platform: which company each way of starting picks,
// the registration mark, the upgrade rule, the reasons of every road without a
// company, and the services a host may lack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "company/dkdj_company_login_helper.h"
#include "company/dkdj_pre_login.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/required_services.h"
#include "tests/company/company_fixture.h"

namespace {

using vv::ComPtr;

class LoginHelperTest : public vvtest::CompanyTest {
 protected:
  // Process of helper H on a fresh registration information (mode, code, ticket).
  template <class H>
  ComPtr<vv::IKjywrInfo> Run(const std::string& code = "", uint8_t mode = 0, const std::string& param = "") {
    // A new helper on each Run means a reason left by an earlier Run cannot be read by mistake; a
    // test about what survives between calls must call Process itself.
    helper = vv::Make<H>();
    info = vv::Make<vv::TDKDJRegisteInfo>();
    info->SetKJYWRBM(code);
    info->SetRegisteMode(mode);
    info->SetParam(param);
    // Starts null, so a null return from Run does not show that Process cleared anything; the test
    // without registration information passes in a filled pointer for that.
    ComPtr<vv::IKjywrInfo> company;
    helper->Process(info.get(), nullptr, company);
    return company;
  }
  // Needs a helper, so call it only after Run or after assigning helper by hand.
  int ErrorCode() { return helper->GetErrorInfo()->GetErrorCode(); }
  std::string ErrorMsg() { return helper->GetErrorInfo()->GetErrorMsg(); }
  // Turns on the platform's and the configuration's switch together. Tests with several companies
  // that skip this call expect the smallest id instead of the selector.
  void AllowSelection() {
    platform().SetMultiCompany(true);
    global().sysConfig->Set("CanSelectCompany", true);
  }

  // Held by the base type so that one member serves the common, the taxpayer number and the ticket
  // helper.
  ComPtr<vv::TDKDJSystemLoginHelperBase> helper;
  ComPtr<vv::TDKDJRegisteInfo> info;
};


// --- the plain start ----------------------------------------------------------------

// A plain start's choice on the companies and switches a case sets up: which id
// comes back (-1 none), how often each view ran and the reason left.
struct CommonCase {
  const char* name;
  std::vector<int> validIds;  // codes "C" + id
  bool operatorLogin;
  const char* firstParam;     // the command line's first parameter, or none
  bool selectionAllowed;
  // Stays empty in the cases that expect the login view not to run.
  std::vector<bool> loginAnswers;
  // Positions in the list of valid companies, counted from 0, with -1 for choosing none: with ids
  // {7, 3}, answer 0 gives company 7.
  std::vector<int> selectorAnswers;
  int expectedId;
  int loginViewCalls, selectorCalls, welcomeCalls;
  // Also decides the expected error code: 0 for an empty reason, 1 for any other.
  const char* reason;  // "" for none
};
// A failing case names itself in the message.
void PrintTo(const CommonCase& c, std::ostream* os) { *os << c.name; }

// The welcome view is expected once where a company comes back and not at all where none does. The
// two skin cases differ in their outcome because the match is case-sensitive: "CustomSkin=Revenue"
// skips the operator login, while "customskin=revenue" still runs the login view, whose refusal
// leaves id -1.
const CommonCase kCommonCases[] = {
    {"OnlyCompany", {5}, false, nullptr, false, {}, {}, 5, 0, 0, 1, ""},
    {"OperatorLoginPassed", {5}, true, nullptr, false, {true}, {}, 5, 1, 0, 1, ""},
    {"OperatorLoginRefused", {5}, true, nullptr, false, {false}, {}, -1, 1, 0, 0, vv::kHelperNotLoggedInMsg},
    {"RevenueSkinNeedsNoLogin", {5}, true, "--x CustomSkin=Revenue;", false, {}, {}, 5, 0, 0, 1, ""},
    {"RevenueSkinLetterCaseCounts", {5}, true, "customskin=revenue", false, {false}, {}, -1, 1, 0, 0,
     vv::kHelperNotLoggedInMsg},
    {"SmallestIdWithoutSelection", {7, 3}, false, nullptr, false, {}, {}, 3, 0, 0, 1, ""},
    {"SelectorChooses", {7, 3}, false, nullptr, true, {}, {0}, 7, 0, 1, 1, ""},
    {"SelectorChoosesNone", {7, 3}, false, nullptr, true, {}, {-1}, -1, 0, 1, 0, vv::kHelperNoneChosenMsg},
};

class CommonChoice : public LoginHelperTest, public ::testing::WithParamInterface<CommonCase> {};

TEST_P(CommonChoice, PicksTheCompanyAndRunsEachViewAsOften) {
  const CommonCase& c = GetParam();
  for (int id : c.validIds) manager->AddValid(id, "C" + std::to_string(id));
  SetOperatorLogin(c.operatorLogin);
  // Without a parameter in the case, the command line stays as the fixture left it.
  if (c.firstParam) SetFirstParam(c.firstParam);
  if (c.selectionAllowed) AllowSelection();
  manager->loginView->answers.assign(c.loginAnswers.begin(), c.loginAnswers.end());
  manager->selector->answers.assign(c.selectorAnswers.begin(), c.selectorAnswers.end());
  ComPtr<vv::IKjywrInfo> company = Run<vv::TDKDJSystemLoginHelperCommon>();

  // A missing company is turned into -1, which no case uses as a real id.
  EXPECT_EQ(company ? company->GetKJYWRID() : -1, c.expectedId);
  EXPECT_EQ(manager->loginView->Count("Execute"), c.loginViewCalls);
  EXPECT_EQ(manager->selector->Count("Execute"), c.selectorCalls);
  EXPECT_EQ(manager->welcome->Count("Execute"), c.welcomeCalls);
  EXPECT_EQ(ErrorMsg(), c.reason);
  // The first character of the reason is tested, so "" (just the terminating zero) expects code 0.
  EXPECT_EQ(ErrorCode(), *c.reason ? 1 : 0);
  // The cases here have at least one valid company, so none of them may end in a registration.
  EXPECT_EQ(manager->Count("RegisteCompany"), 0);
}

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// characters googletest accepts there, with no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(LoginHelper, CommonChoice, ::testing::ValuesIn(kCommonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ids 3, 3 and 9: the result is compared with the first object itself, since comparing ids could
// not tell the two threes apart.
TEST_F(LoginHelperTest, Common_EqualSmallestIds_TheFirstInListOrderWins) {
  ComPtr<vv::IKjywrInfo> first = manager->AddValid(3, "A");
  manager->AddValid(3, "B");
  manager->AddValid(9, "C");
  EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperCommon>(), first);
}

TEST_F(LoginHelperTest, Common_SelectorGetsTheValidCompaniesInOrder) {
  manager->AddValid(7, "C7");
  manager->AddValid(3, "C3");
  AllowSelection();
  // Position 1 is the second company of the list, C3. The recorded call then shows the list as C7,
  // C3, which is the order of adding and not that of the ids.
  manager->selector->answers = {1};
  EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperCommon>()->GetKJYWRBM(), "C3");
  EXPECT_EQ(manager->selector->Calls(), std::vector<std::string>{"Execute(C7, C3)"});
}

// Each view the road needs, missing: "系统错误，请联系服务提供商。" with its log line.
struct MissingViewCase {
  const char* name;
  // Picks the road together with the two switches: 0 companies lead to registration, 1 with
  // operator login to the login view, 2 with selection to the selector.
  int validCount;
  bool operatorLogin;
  bool selection;
  const char* logPart;
};
// A failing case names itself in the message.
void PrintTo(const MissingViewCase& c, std::ostream* os) { *os << c.name; }
const MissingViewCase kMissingViewCases[] = {
    {"RegisteView", 0, false, false, "FOwner.RegisteView = nil，外部提示：系统错误，请联系服务提供商。"},
    {"LoginView", 1, true, false, "FOwner.DKDJLoginView = nil，外部提示：系统错误，请联系服务提供商。"},
    {"MutilSelector", 2, false, true, "FOwner.MutilSelector = nil，外部提示：系统错误，请联系服务提供商。"},
};

class MissingView : public LoginHelperTest, public ::testing::WithParamInterface<MissingViewCase> {};

TEST_P(MissingView, FailsWithTheSystemErrorAndNoCompany) {
  const MissingViewCase& c = GetParam();
  for (int i = 0; i < c.validCount; ++i) manager->AddValid(i + 1, "C" + std::to_string(i));
  SetOperatorLogin(c.operatorLogin);
  if (c.selection) AllowSelection();
  // The three views are removed in every case, so the log line proves which one the road asked
  // for. The welcome view stays, to show that it is not run after the failure.
  manager->registeView = nullptr;
  manager->loginView = nullptr;
  manager->selector = nullptr;
  EXPECT_FALSE(Run<vv::TDKDJSystemLoginHelperCommon>());
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(ErrorMsg(), vv::kHelperNoViewMsg);
  EXPECT_TRUE(Logged(c.logPart));
  EXPECT_EQ(manager->welcome->Count("Execute"), 0);
}

INSTANTIATE_TEST_SUITE_P(LoginHelper, MissingView, ::testing::ValuesIn(kMissingViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the views above, a missing welcome view is no failure: the company is still answered and
// only the log tells of it.
TEST_F(LoginHelperTest, Common_MissingWelcomeView_LogsAndStillAnswersTheCompany) {
  ComPtr<vv::IKjywrInfo> only = manager->AddValid(4, "C4");
  manager->welcome = nullptr;
  EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperCommon>(), only);
  EXPECT_TRUE(Logged("FOwner.WelcomeView = nil"));
}

TEST_F(LoginHelperTest, Common_NoValidCompany_RegisteredOneIsMarkedGreetedAndAnswered) {
  ComPtr<vv::IKjywrInfo> made = vvtest::NewCompany(11, "91110000NEW");
  // An answer pairs a result code with a company; 0 means registered, and the refusal test below
  // uses 1.
  manager->registeView->answers = {{0, made}};
  EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperCommon>(), made);
  EXPECT_EQ(Shared()->IndexOf(vv::kSystemLoginedName) >= 0, true);
  EXPECT_EQ(Shared()->GetValue(vv::kSystemLoginedName, 0), "91110000NEW");
  EXPECT_EQ(manager->welcome->Count("Execute"), 1);
  EXPECT_TRUE(Logged("设置System_Logined：91110000NEW"));
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(LoginHelperTest, Common_Registration_MarkSetOnlyAsTheCompanyIsHandedOver) {
  struct Case {
    const char* name;
    bool greetingRaises;
    bool handedOver;
  } cases[] = {
      {"greeted", false, true},
      // The greeting raising ends the road without a company: no mark may stay.
      {"greeting raises", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves its mark behind. Without this removal the second case would find it at
    // the greeting and again at the end, and fail for the wrong reason.
    Shared()->Remove(vv::kSystemLoginedName);
    ComPtr<vv::IKjywrInfo> made = vvtest::NewCompany(11, "91110000NEW");
    manager->registeView->answers = {{0, made}};
    // Starts true so that a greeting that never runs fails the check below instead of passing
    // unnoticed.
    bool markedAtGreeting = true;
    // The action looks for the mark at the moment of greeting, which fixes the order: greeting
    // first, mark afterwards. It captures this iteration's locals by reference, so each iteration
    // must install its own before Run.
    manager->greeting = vv::Make<vvtest::ActionWelcomeView>([&] {
      markedAtGreeting = Shared()->IndexOf(vv::kSystemLoginedName) >= 0;
      if (c.greetingRaises) throw vv::Exception("欢迎界面异常");
    });
    EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperCommon>(), c.handedOver ? made : ComPtr<vv::IKjywrInfo>());
    EXPECT_FALSE(markedAtGreeting);
    EXPECT_EQ(Shared()->IndexOf(vv::kSystemLoginedName) >= 0, c.handedOver);
    // An exception ends up as the reason, with the class and method in brackets before its text.
    EXPECT_EQ(ErrorMsg(), c.handedOver ? "" : "[TDKDJSystemLoginHelperCommon.DoProcess]欢迎界面异常");
  }
}

TEST_F(LoginHelperTest, Common_StaleMark_IsWrittenAfreshWithTheNewCompanyOnly) {
  // Two values per name let the old mark hold a second one. Slot 1 must read empty afterwards,
  // which overwriting slot 0 alone would not achieve.
  Shared()->SetValueCount(2);
  Shared()->SetValues(vv::kSystemLoginedName, {"OLD", "LEFTOVER"});
  manager->registeView->answers = {{0, vvtest::NewCompany(12, "NEW")}};
  ASSERT_TRUE(Run<vv::TDKDJSystemLoginHelperCommon>());
  EXPECT_EQ(Shared()->GetValue(vv::kSystemLoginedName, 0), "NEW");
  EXPECT_EQ(Shared()->GetValue(vv::kSystemLoginedName, 1), "");
}

TEST_F(LoginHelperTest, Common_RegistrationRefused_NoCompanyNoMarkNoGreetingOwnReason) {
  // The manager's old error is planted to show that a refusal gives the helper's own reason and
  // does not pick up a stale one. The answer also carries a company, which must be ignored because
  // its code is 1.
  manager->errorInfo->SetError(1, "很久以前的失败。");
  manager->registeView->answers = {{1, vvtest::NewCompany(12, "NEW")}};
  EXPECT_FALSE(Run<vv::TDKDJSystemLoginHelperCommon>());
  EXPECT_EQ(Shared()->IndexOf(vv::kSystemLoginedName), -1);
  EXPECT_EQ(manager->welcome->Count("Execute"), 0);
  EXPECT_EQ(ErrorMsg(), vv::kHelperNotRegisteredMsg);
}

// Here the manager itself fails, so its text is passed on, in contrast to the refused registration
// above.
TEST_F(LoginHelperTest, Common_ManagerCannotListCompanies_ItsReasonIsCopied) {
  manager->validFails = true;
  EXPECT_FALSE(Run<vv::TDKDJSystemLoginHelperCommon>());
  EXPECT_EQ(ErrorMsg(), manager->validError);
}

// --- by taxpayer number and by ticket -------------------------------------------------

TEST_F(LoginHelperTest, Nsrsbh_OneExactMatch_IsAnsweredWithoutRegistration) {
  // Differs from the number asked for only in letter case. A comparison ignoring case would find
  // two matches and fail with the several-companies reason.
  manager->AddValid(1, "91AB");
  ComPtr<vv::IKjywrInfo> match = manager->AddValid(2, "91ab");
  EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperNSRSBH>("91ab"), match);
  EXPECT_EQ(manager->Count("RegisteCompany"), 0);
}

TEST_F(LoginHelperTest, Nsrsbh_TwoExactMatches_FailWithTheSeveralCompaniesText) {
  manager->AddValid(1, "91AB");
  manager->AddValid(2, "91AB");
  EXPECT_FALSE(Run<vv::TDKDJSystemLoginHelperNSRSBH>("91AB"));
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(ErrorMsg(), vv::kHelperSeveralCompaniesMsg);
  EXPECT_TRUE(Logged("TDKDJSystemLoginHelperNSRSBH.DoProcess 税号【91AB】存在多个有效企业。"));
}

TEST_F(LoginHelperTest, Nsrsbh_OnlyOtherLetterCase_RegistersTheNumber) {
  manager->AddValid(1, "91ab");
  manager->registered = vvtest::NewCompany(5, "91AB");
  EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperNSRSBH>("91AB"), manager->registered);
  EXPECT_EQ(manager->Calls().back(), "RegisteCompany(91AB, 0)");
}

// A registration that gives no company: the platform's pending upgrade failure
// wins over the manager's reason.
struct UpgradeCase {
  const char* name;
  bool ticket;
  // Any code but 0 stands for a pending failure; the cases use 3 and 1.
  int upgradeCode;
  const char* expected;
  const char* log;  // "" for none
};
// A failing case names itself in the message.
void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }
const UpgradeCase kUpgradeCases[] = {
    {"NsrsbhUpgradePending", false, 3, "升级包损坏。", "TDKDJSystemLoginHelperNSRSBH.DoProcess 升级失败：升级包损坏。"},
    {"NsrsbhNoUpgradeFailure", false, 0, "注册企业失败。", ""},
    {"TicketUpgradePending", true, 1, "升级包损坏。", "TDKDJSystemLoginHelperTicket.DoProcess 升级失败：升级包损坏。"},
    {"TicketNoUpgradeFailure", true, 0, "注册企业失败。", ""},
};

class UpgradeRule : public LoginHelperTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeRule, ReasonOfAFailedRegistration) {
  const UpgradeCase& c = GetParam();
  // The failure text is set even with code 0, so those cases prove that the code, not the presence
  // of a text, decides whether the upgrade reason wins.
  platform().SetUpgradeError(c.upgradeCode, "升级包损坏。");
  ComPtr<vv::IKjywrInfo> company = c.ticket ? Run<vv::TDKDJSystemLoginHelperTicket>("", 1, "T-1")
                                            : Run<vv::TDKDJSystemLoginHelperNSRSBH>("91X");
  EXPECT_FALSE(company);
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(ErrorMsg(), c.expected);
  if (*c.log) {
    EXPECT_TRUE(Logged(c.log));
  }
}

INSTANTIATE_TEST_SUITE_P(LoginHelper, UpgradeRule, ::testing::ValuesIn(kUpgradeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginHelperTest, Ticket_AlwaysRegistersEvenWithAMatchingLocalCompany) {
  manager->AddValid(1, "91AB");
  // Same number as the valid company but another object, so the comparison shows that the answer
  // came from the registration and not from the local list.
  manager->registered = vvtest::NewCompany(2, "91AB");
  EXPECT_EQ(Run<vv::TDKDJSystemLoginHelperTicket>("91AB", 1, "T-1"), manager->registered);
  EXPECT_EQ(manager->Count("GetValidCompanies"), 0);
  EXPECT_EQ(manager->Count("RegisteCompany"), 1);
}

TEST_F(LoginHelperTest, Registration_PasswordServesTheRegistrationAndIsNeverTraced) {
  // Tracing is switched on so that a leaked secret would have a line to appear in; with it off,
  // the two last checks would prove little.
  debugger().SetActive(true);
  helper = vv::Make<vv::TDKDJSystemLoginHelperTicket>();
  info = vv::Make<vv::TDKDJRegisteInfo>();
  info->SetRegisteMode(1);
  info->SetParam("TICKET-SECRET-42");
  // Run has no way to pass a password, which is why this test builds the helper and the
  // information by hand. No registered company is set, so the password must be dropped even when
  // the registration yields nothing.
  info->SetPassword("PASSWORD-SECRET-7");
  platform().SetUpgradeError(0, "");
  ComPtr<vv::IKjywrInfo> company;
  helper->Process(info.get(), nullptr, company);
  EXPECT_EQ(manager->passwordSeen, "PASSWORD-SECRET-7");
  EXPECT_EQ(info->GetPassword(), "") << "dropped once the registration ended";
  EXPECT_FALSE(AnyLineHolds("PASSWORD-SECRET"));
  EXPECT_FALSE(AnyLineHolds("TICKET-SECRET"));
}

// --- the process's own checks --------------------------------------------------------

TEST_F(LoginHelperTest, Process_WithoutRegistrationInformation_FailsWithTheParameterText) {
  helper = vv::Make<vv::TDKDJSystemLoginHelperNSRSBH>();
  // Filled beforehand to show that Process clears the caller's pointer on this failure.
  ComPtr<vv::IKjywrInfo> company = vvtest::NewCompany(1, "X");
  helper->Process(nullptr, nullptr, company);
  EXPECT_FALSE(company);
  EXPECT_EQ(ErrorMsg(), vv::kHelperNoRegInfoMsg);
  EXPECT_TRUE(Logged("TDKDJSystemLoginHelperBase.Process ARegInfo = nil，提示：参数传入异常。"));
}

TEST_F(LoginHelperTest, Process_AReasonOfAnEarlierCallIsClearedBySuccess) {
  manager->validFails = true;
  Run<vv::TDKDJSystemLoginHelperCommon>();
  ASSERT_EQ(ErrorCode(), 1);
  manager->validFails = false;
  manager->AddValid(1, "C1");
  ComPtr<vv::IKjywrInfo> company;
  // Process is called on the same helper and information; another Run would bring a new helper
  // with no earlier reason to clear.
  helper->Process(info.get(), nullptr, company);
  EXPECT_TRUE(company);
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(LoginHelperTest, MissingServices_TakeTheFailurePath) {
  manager->AddValid(1, "C1");
  manager->AddValid(2, "C2");
  // The platform answers none: the choice cannot be made and nothing is answered.
  global().platform = nullptr;
  EXPECT_FALSE(Run<vv::TDKDJSystemLoginHelperCommon>());
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  // The reason has the same bracketed form as that of a raising greeting: a service the host lacks
  // is reported by the exception road.
  EXPECT_EQ(ErrorMsg(), "[TDKDJSystemLoginHelperCommon.DoProcess]宿主程序未提供平台管理接口。");
}

class NoManagerTest : public LoginHelperTest {
 protected:
  bool WithManager() const override { return false; }
};

TEST_F(NoManagerTest, MissingCompanyManager_TakesTheFailurePath) {
  EXPECT_FALSE(Run<vv::TDKDJSystemLoginHelperNSRSBH>("91X"));
  EXPECT_EQ(ErrorMsg(), "[TDKDJSystemLoginHelperNSRSBH.DoProcess]宿主程序未提供企业管理接口。");
}

// --- the two list routines -----------------------------------------------------------

TEST_F(LoginHelperTest, FilterAndSelect_OnNoListOrAnEmptyOne_AnswerNone) {
  helper = vv::Make<vv::TDKDJSystemLoginHelperCommon>();
  // The list and the company below start filled, so the null results show that the routines reset
  // their output and do not merely leave it untouched.
  ComPtr<vv::IKjywrInfos> result = vv::Make<vvhost::TKjywrInfos>();
  helper->FilterByKJYWRBM(nullptr, "X", result);
  EXPECT_FALSE(result);
  ComPtr<vv::IKjywrInfo> company = vvtest::NewCompany(1, "X");
  helper->SelectMinKJYWR(nullptr, company);
  EXPECT_FALSE(company);
  ComPtr<vvhost::TKjywrInfos> empty = vv::Make<vvhost::TKjywrInfos>();
  helper->SelectMinKJYWR(empty.get(), company);
  EXPECT_FALSE(company);
  // An empty list gives an empty list, whereas no list gives null, so callers can tell the two
  // apart.
  helper->FilterByKJYWRBM(empty.get(), "X", result);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetCount(), 0);
}

TEST_F(LoginHelperTest, IsRevenueSkin_ReadsOnlyTheFirstParameter) {
  // The first entry is the program's name, which makes "plain" the first parameter; the skin
  // stands in the second and must not count.
  const char* argv[] = {"client", "plain", "CustomSkin=Revenue"};
  vvp_set_command_line(3, argv);
  EXPECT_FALSE(vv::TDKDJSystemLoginHelperBase::IsRevenueSkin());
  // The setting is also found between other parts separated by semicolons, not only when it is the
  // whole parameter.
  SetFirstParam("a;CustomSkin=Revenue;b");
  EXPECT_TRUE(vv::TDKDJSystemLoginHelperBase::IsRevenueSkin());
}

}  // namespace
