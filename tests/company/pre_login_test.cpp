// The registration information's rules and the three pre-login strategies: what
// each prepares from the platform, which helper it runs, the texts of its
// failures, and that it is prepared once.
#include <gtest/gtest.h>

#include <string>

#include "company/dkdj_pre_login.h"
#include "frame/error_codes.h"
#include "tests/company/company_fixture.h"

namespace {

using vv::ComPtr;

// --- TDKDJRegisteInfo ---------------------------------------------------------------

struct VerifyCase {
  const char* name;
  // The mode decides which of the following items are needed; an item that the mode does not need
  // may stay empty.
  uint8_t mode;
  const char* kjywrbm;
  const char* param;
  const char* password;
  const char* message;  // "" when it verifies
};
// A failing case names itself in the message.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

// Mode 0 needs the code, mode 1 the ticket in param, mode 2 a user name in param and then a
// password, mode 3 the code and then a password, and mode 7 nothing. Where two items are missing,
// as in Mode2NothingOnlyUserNameReported, the one checked first is reported. Some failing cases
// fill the other items to show that these do not make up for the missing one.
const VerifyCase kVerifyCases[] = {
    {"Mode0WithoutCode", 0, "", "P", "W", vv::kVerifyNoKJYWRBMMsg},
    {"Mode0WithCode", 0, "91X", "", "", ""},
    {"Mode1WithoutTicket", 1, "91X", "", "W", vv::kVerifyNoParamMsg},
    {"Mode1WithTicket", 1, "", "T", "", ""},
    {"Mode2NothingOnlyUserNameReported", 2, "", "", "", vv::kVerifyNoUserNameMsg},
    {"Mode2WithoutPassword", 2, "", "user", "", vv::kVerifyNoUserPasswordMsg},
    {"Mode2Complete", 2, "", "user", "W", ""},
    {"Mode3WithoutCode", 3, "", "", "W", vv::kVerifyNoKJYWRBMMsg},
    {"Mode3WithoutPassword", 3, "91X", "", "", vv::kVerifyNoDeclarePasswordMsg},
    {"Mode3Complete", 3, "91X", "", "W", ""},
    {"Mode7NeedsNothing", 7, "", "", "", ""},
};

class Verify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, ReportsTheFirstMissingItemOfTheMode) {
  const VerifyCase& c = GetParam();
  ComPtr<vv::TDKDJRegisteInfo> info = vv::Make<vv::TDKDJRegisteInfo>();
  info->SetRegisteMode(c.mode);
  info->SetKJYWRBM(c.kjywrbm);
  info->SetParam(c.param);
  info->SetPassword(c.password);
  // Starts with a text, so a successful Verify has to empty it and not merely leave it alone.
  std::string message = "left over";
  // An empty expected text stands for success, so the return value and the message have to agree.
  EXPECT_EQ(info->Verify(message), !*c.message);
  EXPECT_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(RegisteInfo, Verify, ::testing::ValuesIn(kVerifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegisteInfo, DefaultsAndClear) {
  ComPtr<vv::TDKDJRegisteInfo> info = vv::Make<vv::TDKDJRegisteInfo>();
  // Online registration is on by default. Clear therefore has to set this flag back to true and
  // not to the zero value it gives the other fields.
  EXPECT_TRUE(info->GetOnlineRegiste());
  EXPECT_EQ(info->GetRegisteMode(), 0);
  info->SetKJYWRBM("A");
  info->SetKJYWRMC("B");
  info->SetPassword("C");
  info->SetParam("D");
  info->SetOnlineRegiste(false);
  info->SetRegisteMode(2);
  info->Clear();
  // Joined, the four texts are empty only if each of them is.
  EXPECT_EQ(info->GetKJYWRBM() + info->GetKJYWRMC() + info->GetPassword() + info->GetParam(), "");
  EXPECT_TRUE(info->GetOnlineRegiste());
  EXPECT_EQ(info->GetRegisteMode(), 0);
}

// --- the strategies -----------------------------------------------------------------

enum class Kind { kShortCut, kEpportal, kThird };

// The default branch serves kThird and also gives the function a return on each path.
ComPtr<vv::TDKDJPreLoginBase> MakeStrategy(Kind kind) {
  switch (kind) {
    case Kind::kShortCut:
      return vv::Make<vv::TDKDJPreLoginShortCut>();
    case Kind::kEpportal:
      return vv::Make<vv::TDKDJPreLoginEpportal>();
    default:
      return vv::Make<vv::TDKDJPreLoginThird>();
  }
}

// One start: the platform it finds, what the strategy prepares and which helper
// runs (the company manager sees the helper's calls).
struct StrategyCase {
  const char* name;
  Kind kind;
  const char* region;
  const char* portalNsrsbh;  // the portal's current company, "" for none
  const char* ticket;        // start parameters, nullptr for none
  const char* nsrsbh;
  vv::TPreLoginType type;
  int mode;
  const char* kjywrbm;
  const char* param;
  // The call shows which way the helper went: the plain and the number helper read the valid
  // companies first, while the ticket helper registers at once, recorded as code and mode.
  const char* helperCall;  // the manager's first call, "" when no helper ran
  const char* error;       // "" when the helper ran
};
// A failing case names itself in the message.
void PrintTo(const StrategyCase& c, std::ostream* os) { *os << c.name; }

// With region 1100 or 11 the third strategy sets mode 1 and takes the ticket alone, so the number
// 91X leaves the code empty. With 3100 it sets mode 0 and takes the number alone, so T-77 does not
// reach param. If the needed item is missing, the check of the registration information stops the
// run before a helper touches the manager.
const StrategyCase kStrategyCases[] = {
    {"ShortCutRunsThePlainHelper", Kind::kShortCut, "3100", "", nullptr, nullptr, vv::ptShortcut, 0, "", "",
     "GetValidCompanies()", ""},
    {"EpportalTakesThePortalsCompany", Kind::kEpportal, "3100", "91310000AAA", nullptr, nullptr, vv::ptEpportal, 0,
     "91310000AAA", "", "GetValidCompanies()", ""},
    {"EpportalWithoutCurrentCompany", Kind::kEpportal, "3100", "", nullptr, nullptr, vv::ptEpportal, 0, "", "", "",
     vv::kVerifyNoKJYWRBMMsg},
    {"ThirdInBeijingTakesTheTicket", Kind::kThird, "1100", "", "T-77", "91X", vv::ptThird, 1, "", "T-77",
     "RegisteCompany(, 1)", ""},
    {"ThirdInBeijingShortCodeTakesTheTicket", Kind::kThird, "11", "", "T-78", nullptr, vv::ptThird, 1, "", "T-78",
     "RegisteCompany(, 1)", ""},
    {"ThirdInBeijingWithoutTicket", Kind::kThird, "1100", "", nullptr, "91X", vv::ptThird, 1, "", "", "",
     vv::kVerifyNoParamMsg},
    {"ThirdElsewhereTakesTheNumber", Kind::kThird, "3100", "", "T-77", "91X", vv::ptThird, 0, "91X", "",
     "GetValidCompanies()", ""},
    {"ThirdElsewhereWithoutNumber", Kind::kThird, "3100", "", "T-77", nullptr, vv::ptThird, 0, "", "", "",
     vv::kVerifyNoKJYWRBMMsg},
};

class PreLoginTest : public vvtest::CompanyTest {};

class Strategy : public vvtest::CompanyTest, public ::testing::WithParamInterface<StrategyCase> {};

TEST_P(Strategy, PreparesChecksAndRunsItsHelper) {
  const StrategyCase& c = GetParam();
  platform().SetRegion(c.region);
  // A portal company has to be added and then made current by its number. An empty number leaves
  // the portal without a current company, which is what the failing portal case needs.
  if (*c.portalNsrsbh) {
    vvhost::PortalCompany pc;
    pc.companyId = "1001";
    pc.nsrsbh = c.portalNsrsbh;
    pc.qymc = "门户企业";
    platform().AddPortalCompany(pc);
    platform().SetCurrent(c.portalNsrsbh);
  }
  // A null pointer leaves the start parameter unset, which is not the same as setting an empty
  // one.
  if (c.ticket) platform().SetStartParam("ticket", c.ticket);
  if (c.nsrsbh) platform().SetStartParam("nsrsbh", c.nsrsbh);
  ComPtr<vv::IKjywrInfo> existing = manager->AddValid(1, "OTHER");
  // The company OTHER serves the plain helper. The number helper finds no match for 91310000AAA or
  // 91X in it and falls back to registering, so it ends with this company, as the ticket helper
  // does.
  manager->registered = vvtest::NewCompany(2, "NEW");

  ComPtr<vv::TDKDJPreLoginBase> strategy = MakeStrategy(c.kind);
  // Type and region code can be read before PreLoginProcess has prepared anything.
  EXPECT_EQ(strategy->GetPreLoginType(), c.type);
  EXPECT_EQ(strategy->GetRegionCode(), c.region);
  // Starts with a company, so a failing case has to clear it to pass the null check at the end.
  ComPtr<vv::IKjywrInfo> company = existing;
  strategy->PreLoginProcess(nullptr, company);

  ComPtr<vv::IDKDJRegisteInfo> info = strategy->RegInfo();
  EXPECT_EQ(info->GetRegisteMode(), c.mode);
  EXPECT_EQ(info->GetKJYWRBM(), c.kjywrbm);
  EXPECT_EQ(info->GetParam(), c.param);
  if (*c.portalNsrsbh) {
    EXPECT_EQ(info->GetKJYWRMC(), "门户企业");
  }
  // The empty list is handled apart, because front() on it would be undefined. No recorded call
  // means that no helper reached the manager.
  EXPECT_EQ(manager->Calls().empty() ? "" : manager->Calls().front(), c.helperCall);
  if (*c.error) {
    EXPECT_FALSE(company);
    EXPECT_EQ(strategy->GetErrorInfo()->GetErrorCode(), 1);
    EXPECT_EQ(strategy->GetErrorInfo()->GetErrorMsg(), c.error);
  } else {
    EXPECT_TRUE(company);
  }
}

INSTANTIATE_TEST_SUITE_P(PreLogin, Strategy, ::testing::ValuesIn(kStrategyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreLoginTest, PreLogin_HelpersFailure_IsCopiedIntoTheStrategy) {
  manager->validFails = true;
  ComPtr<vv::TDKDJPreLoginBase> strategy = vv::Make<vv::TDKDJPreLoginShortCut>();
  ComPtr<vv::IKjywrInfo> company;
  strategy->PreLoginProcess(nullptr, company);
  EXPECT_FALSE(company);
  // The reason passes through two hands: the helper copies it from the manager, and the strategy
  // copies it from the helper.
  EXPECT_EQ(strategy->GetErrorInfo()->GetErrorMsg(), manager->validError);
}

TEST_F(PreLoginTest, PreLogin_IsPreparedOnce_ASecondRunReusesWhatTheFirstFound) {
  platform().SetRegion("3100");
  platform().SetStartParam("nsrsbh", "91FIRST");
  // Both numbers have a valid company, so a strategy that read the parameter again would answer
  // 91LATER without any failure, and the code check below would notice.
  manager->AddValid(1, "91FIRST");
  manager->AddValid(2, "91LATER");
  ComPtr<vv::TDKDJPreLoginBase> strategy = vv::Make<vv::TDKDJPreLoginThird>();
  ComPtr<vv::IKjywrInfo> company;
  strategy->PreLoginProcess(nullptr, company);
  ComPtr<vv::ISystemLoginHelper> helper = strategy->LoginHelper();
  platform().SetStartParam("nsrsbh", "91LATER");
  strategy->PreLoginProcess(nullptr, company);
  EXPECT_EQ(strategy->LoginHelper(), helper);
  ASSERT_TRUE(company);
  EXPECT_EQ(company->GetKJYWRBM(), "91FIRST");
  // One read over two runs: the second run goes by the registration information and the helper
  // that the first one left.
  EXPECT_EQ(platform().CallsOf("GetStartParam").size(), 1u);
}

TEST_F(PreLoginTest, PreLogin_PlatformMissing_TheStrategyCannotBeMade) {
  global().platform = nullptr;
  // The constructor itself needs the platform. It has to throw, since there is no strategy yet
  // whose error information could hold the reason.
  EXPECT_THROW(vv::Make<vv::TDKDJPreLoginShortCut>(), vv::Exception);
}

TEST_F(PreLoginTest, PreLogin_PlatformGoneBeforeInit_FailsThroughTheExceptionPath) {
  ComPtr<vv::TDKDJPreLoginBase> strategy = vv::Make<vv::TDKDJPreLoginEpportal>();
  // Removed only after the strategy was made, so the failure falls into Init. There it is caught
  // and becomes an error of the strategy instead of reaching the caller.
  global().platform = nullptr;
  ComPtr<vv::IKjywrInfo> company;
  strategy->PreLoginProcess(nullptr, company);
  EXPECT_FALSE(company);
  EXPECT_EQ(strategy->GetErrorInfo()->GetErrorCode(), vv::kErrException);
  EXPECT_EQ(strategy->GetErrorInfo()->GetErrorMsg(), "[TDKDJPreLoginEpportal.Init]宿主程序未提供平台管理接口。");
  EXPECT_EQ(manager->Calls().size(), 0u);
}

}  // namespace
