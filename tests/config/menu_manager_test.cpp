#include "config/menu_mgr_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/menu_codes.h"
#include "frame/error_codes.h"
#include "frame/text/comma_text.h"
#include "hostapp/kjywr_info.h"
#include "platform/platform.h"
#include "tests/common/frame_fixture.h"

namespace {

using vv::ComPtr;
using vv::TMenuManager;
using vvhost::Debugger;

// Kept apart from the codes so that expectations can spell out the joined form. SetUp gives the
// same value to the host as its sub-application code.
constexpr const char* kP = "93";

// The prefix is joined without a separator: "101-01-00-00-00" becomes "93101-01-00-00-00".
std::string Code(const std::string& suffix) { return kP + suffix; }

// The menu switches of the host, all off unless a case names them.
constexpr const char* kBooleanSwitches[] = {
    "SwitchMenu104_02",    "SwitchMenu104_05",       "SwitchMenu101_02_03", "SwitchMenu101_02_02",
    "SwitchMenu105_06",    "SwitchMenu117_01_01",    "SwitchMenu101_02_01_17", "SwitchMenu101_02_06",
    "SwitchHideMenu101_02_01_16", "SwitchHideMenu101_02_06_01",
};

// What the host answers the rules.
struct Setting {
  // The V of the case names below. The default of 1 applies to each case that does not name it, so
  // those cases also run under the V 1 rules.
  int variant = 1;
  std::string region = {};
  const char* payTaxModel = nullptr;  // none: the agent has no setting
  std::vector<std::string> on = {};   // Boolean switches that are on
  // Stored as a number, unlike the switches in the list above, so it has its own field and its own
  // line in Apply.
  int switch220 = 0;
  bool agentOption = false;
  bool dictOption = false;
  // Matters to row 6 of the rule table: with the dictionary option on, 0 and 1 show the menu and 2
  // hides it.
  int declareState = 0;
};

// A host with sub-application code "93", a current withholding agent and the
// platform's menus as each test sets them.
class MenuManagerTest : public vvtest::FrameTest {
 protected:
  // The base set-up comes first, since the lines after it fill in host objects reached through
  // global().
  void SetUp() override {
    FrameTest::SetUp();
    global().subAppInfo->code = kP;
    agent_ = vv::Make<vvhost::TKjywrInfo>();
    agent_->SetKJYWRBM("91310000MA1K000001");
    global().current = agent_;
  }
  // The registry of windows lies outside the fixture object, so a portal left behind could be
  // found by the search of a later test. Unregistering the top windows is relied on to take their
  // children along.
  void TearDown() override {
    for (vvp_window w : windows_) vvp_unregister_window(w);
    FrameTest::TearDown();
  }

  vvhost::GlobalAccess& global() { return host().Global(); }
  vvhost::PlatformManager& platform() { return *global().platform; }
  ComPtr<TMenuManager> NewManager() { return vv::Make<TMenuManager>(); }

  // Writes every setting each time, also those left at their default, so that a case in a table
  // inherits nothing from the case before it.
  void Apply(const Setting& s) {
    global().sysConfig->SetNumber("MenuVariant", s.variant);
    global().sysConfig->SetNumber("SwitchMenu220", s.switch220);
    // Switches that are off are written as false instead of being skipped. A name in s.on that is
    // missing from kBooleanSwitches would never be written, so a new switch has to be added to
    // that list before a case can turn it on.
    for (const char* name : kBooleanSwitches)
      global().sysConfig->Set(name, std::find(s.on.begin(), s.on.end(), name) != s.on.end());
    platform().SetRegion(s.region);
    agent_->SetAgentMenuOption(s.agentOption);
    global().codeDict->option->value = s.dictOption;
    global().sbInfo->declareState = s.declareState;
    // A fresh agent code per setting, so that a model set before is not there.
    agent_->SetKJYWRBM("AGENT" + std::to_string(++agents_));
    // The model is filed under the agent's code, so this has to follow the change of code above. A
    // null model leaves the key unwritten, which is the "no model" state that rows 7 and 15 test.
    if (s.payTaxModel) global().userConfig->WriteString(agent_->GetKJYWRBM(), "PayTaxModel", s.payTaxModel);
  }
  // The host keeps the whole list as one comma text under a single key, so a code with a space in
  // it has to be quoted by the caller.
  void UserHides(const std::string& commaText) {
    global().userConfig->WriteString("Menus", "HiddenMenus", commaText);
  }

  // The codes of the SetMenusVisible calls, each as "True:codes" or "False:codes".
  std::vector<std::string> Pushes() {
    // The platform call takes the codes first and the flag second; they are swapped here so that
    // an expected string starts with the state. Calls stay in the order they were made, so
    // comparing the vector also checks that order. An empty list of codes gives "True:" or
    // "False:".
    std::vector<std::string> out;
    for (const auto& call : platform().CallsOf("SetMenusVisible")) out.push_back(call.args[1] + ":" + call.args[0]);
    return out;
  }

  // The portal's main window, a view window in it and, when asked, the
  // tax-management view inside that.
  vvp_window Window(const char* className, const char* caption, vvp_window parent) {
    vvp_window w = vvp_register_window(className, caption, parent);
    // A zero handle passed on as a parent would turn the next window into a top-level one and
    // change the tree under test.
    EXPECT_NE(w, 0u);
    // Children are not recorded, because TearDown removes them through their top window.
    if (!parent) windows_.push_back(w);
    return w;
  }
  vvp_window Portal() { return Window(vv::kPortalMainClass, vv::kPortalMainCaption, 0); }
  vvp_window View(vvp_window parent) { return Window(vv::kPortalViewClass, "", parent); }
  vvp_window NSGL(vvp_window view) { return Window(vv::kNSGLViewClass, vv::kNSGLViewCaption, view); }

  ComPtr<vvhost::TKjywrInfo> agent_;

 private:
  // Goes up with each Apply, giving "AGENT1", "AGENT2" and so on as sections of the user
  // configuration.
  int agents_ = 0;
  std::vector<vvp_window> windows_;
};

// --- the other edition ----------------------------------------------------------------------

TEST_F(MenuManagerTest, SetMenusState_RunFlagNotZero_AnswersFailAndAsksThePlatformNothing) {
  // The manager is built before the calls are cleared because building it already reads the
  // platform's menus, which would otherwise break the check for no calls.
  auto m = NewManager();
  platform().ClearCalls();
  global().runFlag = "1";
  EXPECT_EQ(m->SetMenusState("00"), -1);
  // With this flag not even empty lists are sent. That differs from an unknown kind of menu, which
  // also answers -1 but still pushes.
  EXPECT_TRUE(platform().Calls().empty());
}

// The kind "00" selects codes by their last group. Both lists keep the platform's order, and the
// shown codes are sent before the hidden ones.
TEST_F(MenuManagerTest, SetMenusState_OtherEdition_ShowsCodesEndingIn00AndHidesTheRest) {
  Apply({});
  platform().SetMenus({Code("101-01-00-00-00"), Code("101-01-00-00-01"), Code("103-01-00-00-99")});
  auto m = NewManager();
  platform().ClearCalls();
  EXPECT_EQ(m->SetMenusState("00"), 0);
  EXPECT_EQ(m->GetShowMenus(), std::vector<std::string>{Code("101-01-00-00-00")});
  EXPECT_EQ(m->GetHideMenus(), (std::vector<std::string>{Code("101-01-00-00-01"), Code("103-01-00-00-99")}));
  EXPECT_EQ(Pushes(), (std::vector<std::string>{"True:93101-01-00-00-00", "False:93101-01-00-00-01,93103-01-00-00-99"}));
}

// The rules do not take the user's choice out of the show list. The menu ends hidden because the
// False push comes second, so swapping the two pushes would make it visible again.
TEST_F(MenuManagerTest, SetMenusState_UserHidAMenuTheRulesShow_ItIsSentInBothListsAndEndsHidden) {
  Apply({});
  platform().SetMenus({Code("101-01-00-00-00"), Code("103-01-00-00-00")});
  UserHides(Code("103-01-00-00-00"));
  auto m = NewManager();
  platform().ClearCalls();
  ASSERT_EQ(m->SetMenusState("00"), 0);
  EXPECT_EQ(Pushes(), (std::vector<std::string>{"True:93101-01-00-00-00,93103-01-00-00-00", "False:93103-01-00-00-00"}));
  EXPECT_TRUE(platform().MenuVisible(Code("101-01-00-00-00")));
  EXPECT_FALSE(platform().MenuVisible(Code("103-01-00-00-00")));
}

// "01" is neither of the two kinds with rules, so no code reaches the show list. The user's text
// splits into "93a" and "93 b", and the second gets its quotes back when the list is joined for
// the platform.
TEST_F(MenuManagerTest, SetMenusState_AnotherKind_PushesOnlyTheUsersHiddenMenusAndAnswersFail) {
  Apply({});
  platform().SetMenus({Code("101-01-00-00-00")});
  UserHides("93a,\"93 b\"");
  auto m = NewManager();
  platform().ClearCalls();
  EXPECT_EQ(m->SetMenusState("01"), -1);
  EXPECT_TRUE(m->GetShowMenus().empty());
  EXPECT_EQ(m->GetHideMenus(), (std::vector<std::string>{"93a", "93 b"}));
  EXPECT_EQ(Pushes(), (std::vector<std::string>{"True:", "False:93a,\"93 b\""}));
  EXPECT_FALSE(platform().MenuVisible("93 b"));
}

// Each case puts one code through the rules of the other edition.
TEST_F(MenuManagerTest, SetMenusState_OtherEdition_RuleTable) {
  struct Case {
    const char* name;
    Setting setting;
    std::string code;
    // The state at the end on the platform, not merely membership in the hide list; the loop
    // checks both.
    bool hidden;
  };
  const std::string v4403 = "440300";
  // Codes that no row hides still meet the general rule that the last group must be 00. So with V
  // 2 the code 104-03-01-00-00 passes row 1 and is shown, while 104-03-01-00-01 passes row 1 and
  // is hidden. Row 7 must not claim the whole of 104-04: the YHD case of row 15 runs with V 1 and
  // still expects 104-04-03 to be shown. Region tests differ too: "124403" fails row 18, which
  // wants 4403 in front, but satisfies 93108-08, which accepts it anywhere.
  const Case cases[] = {
      {"row 1: V 2 lets 104-03 pass", {.variant = 2}, Code("104-03-01-00-00"), false},
      {"row 1: V 1 hides 104-03", {.variant = 1}, Code("104-03-01-00-00"), true},
      {"row 1: V 3 hides 104-03", {.variant = 3}, Code("104-03-00-00-00"), true},
      {"row 1: passing it leaves the 00 rule", {.variant = 2}, Code("104-03-01-00-01"), true},
      {"row 2: V 1 shows", {.variant = 1}, Code("104-01-01-00-00"), false},
      {"row 2: V 2 hides", {.variant = 2}, Code("104-01-01-00-00"), true},
      {"row 3: off", {}, Code("104-02-00-00-00"), true},
      {"row 3: on", {.on = {"SwitchMenu104_02"}}, Code("104-02-00-00-00"), false},
      {"row 4: 0", {.switch220 = 0}, Code("220-00-00-00-00"), true},
      {"row 4: 1", {.switch220 = 1}, Code("220-00-00-00-00"), false},
      {"row 5: off", {}, Code("104-05-00-00-00"), true},
      {"row 5: on", {.on = {"SwitchMenu104_05"}}, Code("104-05-00-00-00"), false},
      {"row 6: option on, state 0", {.dictOption = true, .declareState = 0}, Code("101-02-01-15-00"), false},
      {"row 6: option on, state 1", {.dictOption = true, .declareState = 1}, Code("101-02-01-15-00"), false},
      {"row 6: option on, state 2", {.dictOption = true, .declareState = 2}, Code("101-02-01-15-00"), true},
      {"row 6: option off", {.dictOption = false, .declareState = 0}, Code("101-02-01-15-00"), true},
      {"row 7: V 1 hides 104-04", {.variant = 1}, Code("104-04-00-00-00"), true},
      {"row 7: V 1 hides 104-04-01", {.variant = 1}, Code("104-04-01-00-00"), true},
      {"row 7: V 3 shows 104-04 even with YHD", {.variant = 3, .payTaxModel = "YHD"}, Code("104-04-00-00-00"), false},
      {"row 7: V 3, no model shows 104-04-01", {.variant = 3}, Code("104-04-01-00-00"), false},
      {"row 7: V 3, YHD hides 104-04-01", {.variant = 3, .payTaxModel = "YHD"}, Code("104-04-01-00-00"), true},
      {"row 7: V 3, YHD hides 104-04-02", {.variant = 3, .payTaxModel = "YHD"}, Code("104-04-02-00-00"), true},
      {"row 7: V 3, SFXY shows 104-04-02", {.variant = 3, .payTaxModel = "SFXY"}, Code("104-04-02-00-00"), false},
      {"row 8: always", {.on = {"SwitchMenu104_02"}}, Code("110-02-00-00-00"), true},
      {"row 9: off", {}, Code("101-02-03-00-00"), true},
      {"row 9: on", {.on = {"SwitchMenu101_02_03"}}, Code("101-02-03-00-00"), false},
      {"row 10: off", {}, Code("101-02-02-00-00"), true},
      {"row 10: on", {.on = {"SwitchMenu101_02_02"}}, Code("101-02-02-00-00"), false},
      {"row 11: option off 101-02-05-01", {.agentOption = false}, Code("101-02-05-01-00"), true},
      {"row 11: option off 112-01-01", {.agentOption = false}, Code("112-01-01-00-00"), true},
      {"row 11: option off 112-01-01-04", {.agentOption = false}, Code("112-01-01-04-00"), true},
      {"row 11: option off 112-01-01-05", {.agentOption = false}, Code("112-01-01-05-00"), true},
      {"row 11: option on", {.agentOption = true}, Code("112-01-01-05-00"), false},
      {"row 12: off", {}, Code("105-06-00-00-00"), true},
      {"row 12: on", {.on = {"SwitchMenu105_06"}}, Code("105-06-00-00-00"), false},
      {"row 13: on hides", {.on = {"SwitchHideMenu101_02_01_16"}}, Code("101-02-01-16-00"), true},
      {"row 13: off shows", {}, Code("101-02-01-16-00"), false},
      {"row 14: off", {}, Code("117-01-01-00-00"), true},
      {"row 14: on", {.on = {"SwitchMenu117_01_01"}}, Code("117-01-01-00-00"), false},
      {"row 15: no model hides", {.variant = 3}, Code("104-04-03-00-00"), true},
      {"row 15: SFXY hides", {.payTaxModel = "SFXY"}, Code("104-04-03-00-00"), true},
      {"row 15: YHD shows", {.payTaxModel = "YHD"}, Code("104-04-03-00-00"), false},
      {"row 16: region 22", {.region = "220100"}, Code("105-09-00-00-00"), false},
      {"row 16: region 31", {.region = "310000"}, Code("105-09-00-00-00"), true},
      {"row 17: region 31", {.region = "31"}, Code("101-03-05-00-00"), false},
      {"row 17: region 4403", {.region = v4403}, Code("101-03-05-00-00"), true},
      {"row 18: region 4403", {.region = v4403}, Code("107-01-02-00-00"), false},
      {"row 18: region 31", {.region = "31"}, Code("107-01-02-00-00"), true},
      {"row 18: 4403 inside is not enough", {.region = "124403"}, Code("107-01-02-00-00"), true},
      {"row 19: off", {}, Code("101-02-01-17-00"), true},
      {"row 19: on", {.on = {"SwitchMenu101_02_01_17"}}, Code("101-02-01-17-00"), false},
      {"row 20: off", {}, Code("101-02-06-00-00"), true},
      {"row 20: on", {.on = {"SwitchMenu101_02_06"}}, Code("101-02-06-00-00"), false},
      {"row 21: on hides", {.on = {"SwitchHideMenu101_02_06_01"}}, Code("101-02-06-01-00"), true},
      {"row 21: off shows", {}, Code("101-02-06-01-00"), false},
      {"107-00 always", {.on = {"SwitchMenu104_02"}}, Code("107-00-00-00-00"), true},
      {"93108-08 in 4403", {.region = v4403}, "93108-08-00-00-00", false},
      {"93108-08 with 4403 anywhere", {.region = "124403"}, "93108-08-00-00-00", false},
      {"93108-08 in 31", {.region = "31"}, "93108-08-00-00-00", true},
      {"a code outside the rules, 00", {}, Code("199-00-00-00-00"), false},
  };
  for (const Case& c : cases) {
    Apply(c.setting);
    platform().SetMenus({c.code});
    // A new manager for each case takes the single menu set above and starts with empty lists and
    // a clear error record.
    auto m = NewManager();
    ASSERT_EQ(m->SetMenusState("00"), 0) << c.name;
    EXPECT_EQ(!platform().MenuVisible(c.code), c.hidden) << c.name;
    const auto& hide = m->GetHideMenus();
    // A count of 2 would mean that a row and the general rule had both added the code.
    EXPECT_EQ(std::count(hide.begin(), hide.end(), c.code), c.hidden ? 1 : 0) << c.name << ": hidden once";
    // Checked besides the return value, since a rule that fails is recorded while SetMenusState
    // still answers 0.
    EXPECT_EQ(m->GetErrorInfo()->GetErrorCode(), 0) << c.name << ": " << m->GetErrorInfo()->GetErrorMsg();
  }
}

// Row 7 would hide this code under V 3 and YHD, but finds it in the hide list already and adds
// nothing. The code then goes on to the general rule, ends in 00 and lands in the show list as
// well. The later False push still leaves it hidden.
TEST_F(MenuManagerTest, SetMenusState_Row7_UserHidden104_04_01_IsNotAddedAgainAndStaysHidden) {
  Apply({.variant = 3, .payTaxModel = "YHD"});
  platform().SetMenus({Code("104-04-01-00-00")});
  UserHides(Code("104-04-01-00-00"));
  auto m = NewManager();
  platform().ClearCalls();
  ASSERT_EQ(m->SetMenusState("00"), 0);
  EXPECT_EQ(m->GetHideMenus(), std::vector<std::string>{Code("104-04-01-00-00")});
  EXPECT_EQ(m->GetShowMenus(), std::vector<std::string>{Code("104-04-01-00-00")});
  EXPECT_FALSE(platform().MenuVisible(Code("104-04-01-00-00")));
}

// The same manager runs twice without Init in between. Row 2 shows 104-01 for V 1 and hides it for
// V 2, so a variant kept from the first run would leave the menu visible.
TEST_F(MenuManagerTest, SetMenusState_ReadsTheMenuVariantAtEveryRun) {
  platform().SetMenus({Code("104-01-01-00-00")});
  Apply({.variant = 1});
  auto m = NewManager();
  ASSERT_EQ(m->SetMenusState("00"), 0);
  EXPECT_TRUE(platform().MenuVisible(Code("104-01-01-00-00")));
  global().sysConfig->SetNumber("MenuVariant", 2);
  ASSERT_EQ(m->SetMenusState("00"), 0);
  EXPECT_FALSE(platform().MenuVisible(Code("104-01-01-00-00")));
}

// Without a current agent no agent option is on and no pay-tax model is set.
TEST_F(MenuManagerTest, SetMenusState_NoCurrentAgent_HidesTheAgentOptionMenusAndTakesTheDefaultModel) {
  Apply({.variant = 3, .agentOption = true});
  // Cleared after Apply, which has turned the agent option on. That 112-01-01 is hidden therefore
  // comes from the missing agent and not from the option being off.
  global().current = nullptr;
  platform().SetMenus({Code("112-01-01-00-00"), Code("104-04-03-00-00"), Code("104-04-01-00-00")});
  auto m = NewManager();
  ASSERT_EQ(m->SetMenusState("00"), 0);
  // Same results as with an agent that has no model: row 15 hides 104-04-03, and row 7 under V 3
  // lets 104-04-01 be shown.
  EXPECT_EQ(m->GetHideMenus(), (std::vector<std::string>{Code("112-01-01-00-00"), Code("104-04-03-00-00")}));
  EXPECT_EQ(m->GetShowMenus(), std::vector<std::string>{Code("104-04-01-00-00")});
  EXPECT_EQ(m->GetErrorInfo()->GetErrorCode(), 0);
}

// --- the agent edition ----------------------------------------------------------------------

TEST_F(MenuManagerTest, SetMenusState_AgentEdition_Shows99OutsideTheSubtree101_02AndHidesTheRest) {
  struct Case {
    const char* name;
    std::string code;
    bool hidden;
  } const cases[] = {
      {"99 outside the subtree", Code("103-01-00-00-99"), false},
      {"99 inside the subtree", Code("101-02-01-00-99"), true},
      {"99 at the subtree's head", Code("101-02-00-00-99"), true},
      {"00", Code("103-01-00-00-00"), true},
      {"93108-08 whatever the region", "93108-08-00-00-00", true},
      {"another ending", Code("103-01-00-00-98"), true},
  };
  // This region would show 93108-08 under the kind "00", so the case in the table proves that the
  // kind "99" does not consult it.
  Apply({.region = "440300"});
  std::vector<std::string> codes;
  for (const Case& c : cases) codes.push_back(c.code);
  // All codes go through one run here, unlike the rule table, so the show list can be checked as a
  // whole: of six codes one remains.
  platform().SetMenus(codes);
  auto m = NewManager();
  ASSERT_EQ(m->SetMenusState("99"), 0);
  for (const Case& c : cases) EXPECT_EQ(!platform().MenuVisible(c.code), c.hidden) << c.name;
  EXPECT_EQ(m->GetShowMenus(), std::vector<std::string>{Code("103-01-00-00-99")});
}

// --- single menus ------------------------------------------------------------------------------

TEST_F(MenuManagerTest, HideMenu_AddsTheCodeOnceAndPushesTheRestAsShownEveryTime) {
  // No SetMenusState runs in this test. The show list that HideMenu sends is worked out from the
  // platform's menus minus the hide list, which is why 101-01 is shown without any rule having
  // looked at it.
  platform().SetMenus({Code("101-01-00-00-00"), Code("103-01-00-00-00")});
  auto m = NewManager();
  platform().ClearCalls();
  EXPECT_EQ(m->HideMenu(Code("103-01-00-00-00")), 0);
  EXPECT_EQ(m->HideMenu(Code("103-01-00-00-00")), 0);
  EXPECT_EQ(m->GetHideMenus(), std::vector<std::string>{Code("103-01-00-00-00")});
  EXPECT_EQ(m->GetShowMenus(), std::vector<std::string>{Code("101-01-00-00-00")});
  const std::vector<std::string> once = {"True:93101-01-00-00-00", "False:93103-01-00-00-00"};
  // The second HideMenu changes no list but pushes both again, so four calls are expected and not
  // two.
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Pushes(), twice);
}

TEST_F(MenuManagerTest, ShowMenu_HiddenByTheUserAndByARule_IsShownAtOnceAndPushedEvenWhenNothingChanged) {
  Apply({});
  platform().SetMenus({Code("101-01-00-00-00"), Code("103-01-00-00-01")});
  UserHides(Code("103-01-00-00-01"));
  auto m = NewManager();
  ASSERT_EQ(m->SetMenusState("00"), 0);
  // The code is in the list twice: once from the user's setting, and once from the general rule
  // because it ends in 01.
  ASSERT_EQ(m->GetHideMenus(), (std::vector<std::string>{Code("103-01-00-00-01"), Code("103-01-00-00-01")}));
  platform().ClearCalls();

  // One call is enough: a menu that stays hidden after ShowMenu answered 0 would
  // be a failure reported as success.
  EXPECT_EQ(m->ShowMenu(Code("103-01-00-00-01")), 0);
  // Both entries have to go in a single call. Removing just the first would leave the code in the
  // False push, which is sent last and would hide the menu again.
  EXPECT_TRUE(m->GetHideMenus().empty());
  EXPECT_EQ(m->GetShowMenus(), (std::vector<std::string>{Code("101-01-00-00-00"), Code("103-01-00-00-01")}));
  EXPECT_TRUE(platform().MenuVisible(Code("103-01-00-00-01")));
  // The platform has no such menu. The call still answers 0 and pushes, and the code does not get
  // into the show list, as the third push below shows.
  EXPECT_EQ(m->ShowMenu(Code("199-00-00-00-00")), 0);
  EXPECT_EQ(Pushes(), (std::vector<std::string>{
                          "True:93101-01-00-00-00,93103-01-00-00-01", "False:",
                          "True:93101-01-00-00-00,93103-01-00-00-01", "False:"}));
}

TEST_F(MenuManagerTest, Init_EmptiesBothListsAndTakesThePlatformsMenusAfresh) {
  Apply({});
  platform().SetMenus({Code("101-01-00-00-00")});
  auto m = NewManager();
  EXPECT_EQ(m->GetAllMenus(), std::vector<std::string>{Code("101-01-00-00-00")});
  // A reference, not a copy: Init refills the same vector, so the last check of the test sees the
  // new menus through it.
  const std::vector<std::string>& all = m->GetAllMenus();
  platform().SetMenus({Code("103-01-00-00-00"), Code("103-01-00-00-01")});
  // Works on the list taken at construction, so the menus set on the line above have no effect
  // yet. The run also puts 101-01 in the show list, which gives the check that Init empties it
  // something to prove.
  ASSERT_EQ(m->SetMenusState("00"), 0);
  EXPECT_EQ(all, std::vector<std::string>{Code("101-01-00-00-00")}) << "the platform's list of the last Init";
  EXPECT_EQ(m->Init(), 0);
  EXPECT_TRUE(m->GetHideMenus().empty());
  EXPECT_TRUE(m->GetShowMenus().empty());
  EXPECT_EQ(all, (std::vector<std::string>{Code("103-01-00-00-00"), Code("103-01-00-00-01")}));
}

// --- codes -------------------------------------------------------------------------------------

TEST_F(MenuManagerTest, FixedCodeGetters_AnswerTheSubAppCodeAskedAnewAndTheirCode) {
  // Every getter with its code, written out in the interface's order.
  struct Case {
    std::string (vv::IMenuManager::*getter)();
    const char* code;
  } cases[] = {
      {&vv::IMenuManager::GetMenuCode101_01_00_00_00, "101-01-00-00-00"},
      {&vv::IMenuManager::GetMenuCode103_01_00_00_00, "103-01-00-00-00"},
      {&vv::IMenuManager::GetMenuCode103_02_00_00_00, "103-02-00-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_00_00_00, "101-02-00-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_00_01_00, "101-02-00-01-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_00_00, "101-02-01-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_01_00, "101-02-01-01-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_02_00, "101-02-01-02-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_03_00, "101-02-01-03-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_04_00, "101-02-01-04-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_05_00, "101-02-01-05-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_06_00, "101-02-01-06-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_07_00, "101-02-01-07-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_08_00, "101-02-01-08-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_09_00, "101-02-01-09-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_10_00, "101-02-01-10-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_00, "101-02-01-11-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_01, "101-02-01-11-01"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_02, "101-02-01-11-02"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_03, "101-02-01-11-03"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_04, "101-02-01-11-04"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_05, "101-02-01-11-05"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_06, "101-02-01-11-06"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_07, "101-02-01-11-07"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_08, "101-02-01-11-08"},
      {&vv::IMenuManager::GetMenuCode101_02_01_12_00, "101-02-01-12-00"},
      {&vv::IMenuManager::GetMenuCode101_02_04_00_00, "101-02-04-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_03_00_00, "101-02-03-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_02_00_00, "101-02-02-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_09, "101-02-01-11-09"},
      {&vv::IMenuManager::GetMenuCode101_02_01_13_00, "101-02-01-13-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_14_00, "101-02-01-14-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_10, "101-02-01-11-10"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_11, "101-02-01-11-11"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_12, "101-02-01-11-12"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_13, "101-02-01-11-13"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_14, "101-02-01-11-14"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_15, "101-02-01-11-15"},
      {&vv::IMenuManager::GetMenuCode106_01_00_00_00, "106-01-00-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_15_00, "101-02-01-15-00"},
      {&vv::IMenuManager::GetMenuCode104_04_00_00_00, "104-04-00-00-00"},
      {&vv::IMenuManager::GetMenuCode104_04_01_00_00, "104-04-01-00-00"},
      {&vv::IMenuManager::GetMenuCode104_04_02_00_00, "104-04-02-00-00"},
      {&vv::IMenuManager::GetMenuCode101_03_03_00_00, "101-03-03-00-00"},
      {&vv::IMenuManager::GetMenuCode101_03_04_00_00, "101-03-04-00-00"},
      {&vv::IMenuManager::GetMenuCode110_02_00_00_00, "110-02-00-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_05_01_00, "101-02-05-01-00"},
      {&vv::IMenuManager::GetMenuCode101_02_05_02_00, "101-02-05-02-00"},
      {&vv::IMenuManager::GetMenuCode100_01_00_00_00, "100-01-00-00-00"},
      {&vv::IMenuManager::GetMenuCode103_03_00_00_00, "103-03-00-00-00"},
      {&vv::IMenuManager::GetMenuCode105_06_00_00_00, "105-06-00-00-00"},
      {&vv::IMenuManager::GetMenuCode111_01_01_00_00, "111-01-01-00-00"},
      {&vv::IMenuManager::GetMenuCode111_01_01_01_00, "111-01-01-01-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_16_00, "101-02-01-16-00"},
      {&vv::IMenuManager::GetMenuCode112_01_01_02_00, "112-01-01-02-00"},
      {&vv::IMenuManager::GetMenuCode112_01_01_03_00, "112-01-01-03-00"},
      {&vv::IMenuManager::GetMenuCode112_01_01_00_00, "112-01-01-00-00"},
      {&vv::IMenuManager::GetMenuCode117_01_01_00_00, "117-01-01-00-00"},
      {&vv::IMenuManager::GetMenuCode117_01_01_01_00, "117-01-01-01-00"},
      {&vv::IMenuManager::GetMenuCode118_01_01_01_00, "118-01-01-01-00"},
      {&vv::IMenuManager::GetMenuCode118_01_01_00_00, "118-01-01-00-00"},
      {&vv::IMenuManager::GetMenuCode112_01_01_05_00, "112-01-01-05-00"},
      {&vv::IMenuManager::GetMenuCode110_05_00_00_00, "110-05-00-00-00"},
      {&vv::IMenuManager::GetMenuCode101_02_01_11_16, "101-02-01-11-16"},
  };
  auto m = NewManager();
  for (const char* p : {"93", "X7"}) {
    global().subAppInfo->code = p;
    for (const Case& c : cases) EXPECT_EQ(((*m).*c.getter)(), p + std::string(c.code)) << c.code;
    EXPECT_EQ(m->GetMenuCodes101_03(), std::string(p) + "101-03-00-00-00," + p + "101-03-01-00-00," + p +
                                           "101-03-02-00-00," + p + "101-03-03-00-00," + p + "101-03-04-00-00");
    EXPECT_EQ(m->GetFullMenuCode("101-01-00-00-00"), p + std::string("101-01-00-00-00"));
  }
  EXPECT_EQ(m->GetMenuCodeEmpty(), "");
  EXPECT_EQ(std::size(cases), 64u);
}

// Removal is not limited to the front: with "93", the code "93101-93-00-00-00" loses both and
// becomes "101--00-00-00". It is a single pass, so "aabb" without its inner "ab" gives "ab", which
// is not removed again. An empty prefix has to leave the code alone, as an empty string would
// match at every position.
TEST_F(MenuManagerTest, StripMenuPrefix_RemovesEveryOccurrenceWithLetterCaseRespected) {
  struct Case {
    const char* name;
    const char* prefix;
    const char* code;
    const char* expected;
  } const cases[] = {
      {"leading", "93", "93101-01-00-00-00", "101-01-00-00-00"},
      {"twice", "93", "93101-93-00-00-00", "101--00-00-00"},
      {"without it", "93", "101-01-00-00-00", "101-01-00-00-00"},
      {"letter case", "Ab", "ab101-AB", "ab101-AB"},
      {"what a removal joins stays", "ab", "aabb", "ab"},
      {"no prefix", "", "93101-01", "93101-01"},
  };
  auto m = NewManager();
  for (const Case& c : cases) {
    global().subAppInfo->code = c.prefix;
    EXPECT_EQ(m->StripMenuPrefix(c.code), c.expected) << c.name;
  }
}

// --- the portal's tax-management view -----------------------------------------------------------

TEST_F(MenuManagerTest, IsMenuUse_ViewOpenAndLimited_RefusesAllButSubmissionWithTheMessage) {
  const vvp_window view = View(Portal());
  global().sysConfig->SetNumber("NSGLMenuLimit", 1);
  auto m = NewManager();
  // The function code runs from "funccode=" to the next semicolon or to the end of the text. It is
  // compared with its prefix, so the bare 103-02-00-00-00 is refused although 93103-02-00-00-00 is
  // allowed. A missing or empty function code is allowed.
  struct Case {
    const char* name;
    std::string params;
    bool allowed;
  } const cases[] = {
      {"no funccode", "a=1;", true},
      {"an empty funccode", "funccode=;", true},
      {"submission", "funccode=" + Code("103-02-00-00-00") + ";", true},
      {"101-03-04", "x=1;funccode=" + Code("101-03-04-00-00") + ";", true},
      {"100-01", "funccode=" + Code("100-01-00-00-00"), true},
      {"another function", "funccode=" + Code("101-02-01-00-00") + ";", false},
      {"an allowed code without P", "funccode=103-02-00-00-00;", false},
  };
  for (const Case& c : cases) {
    // Opened and closed for each case while the view window around it stays, so every answer
    // depends on a view that is open at that moment.
    const vvp_window nsgl = NSGL(view);
    global().ui->messages.clear();
    EXPECT_EQ(m->IsMenuUse(c.params), c.allowed) << c.name;
    // The comparison is exact: an allowed call shows nothing and a refused one shows its message
    // once.
    EXPECT_EQ(global().ui->messages,
              c.allowed ? std::vector<std::string>{} : std::vector<std::string>{vv::kNSGLMenuLimitMsg})
        << c.name;
    vvp_unregister_window(nsgl);
  }
}

TEST_F(MenuManagerTest, IsMenuUse_NoLimitOrNoView_AllowsEverything) {
  const vvp_window view = View(Portal());
  auto m = NewManager();
  const std::string other = "funccode=" + Code("101-02-01-00-00") + ";";
  const vvp_window nsgl = NSGL(view);
  global().sysConfig->SetNumber("NSGLMenuLimit", 0);
  EXPECT_TRUE(m->IsMenuUse(other)) << "the host does not limit";
  global().sysConfig->SetNumber("NSGLMenuLimit", 1);
  EXPECT_FALSE(m->IsMenuUse(other)) << "limited, and the view is found again";
  vvp_unregister_window(nsgl);
  EXPECT_TRUE(m->IsMenuUse(other)) << "no tax-management view";
  // Three of the calls in this test differ from each other in limit or window, and the single
  // message belongs to the one that was refused.
  EXPECT_EQ(global().ui->messages, std::vector<std::string>{vv::kNSGLMenuLimitMsg});
}

TEST_F(MenuManagerTest, IsNSGLIsOpen_NoPortal_FalseAndTheNextCallSearchesAgain) {
  // Nothing was found, so there is no window to keep, and the call after the portal opens has to
  // start a new search.
  EXPECT_FALSE(vv::IsNSGLIsOpen(nullptr));
  NSGL(View(Portal()));
  EXPECT_TRUE(vv::IsNSGLIsOpen(nullptr));
}

TEST_F(MenuManagerTest, IsNSGLIsOpen_TwoViewWindows_TheOneWalkedLastCounts) {
  const vvp_window portal = Portal();
  const vvp_window first = View(portal);
  // Puts the second view window one level deeper. The walk reaches the first view, then the panel
  // and the view in it, and the later find replaces the earlier one.
  const vvp_window frame = Window("TPanel", "", portal);
  const vvp_window last = View(frame);
  NSGL(first);
  EXPECT_FALSE(vv::IsNSGLIsOpen(nullptr)) << "the view open in the first window is not looked at";
  NSGL(last);
  EXPECT_TRUE(vv::IsNSGLIsOpen(nullptr));
}

TEST_F(MenuManagerTest, IsNSGLIsOpen_ViewWithoutTheTaxView_KeepsItsWindowUntilSeenThenSearchesAfresh) {
  const vvp_window portal = Portal();
  const vvp_window kept = View(portal);
  // This answer leaves the view window remembered, as it was found but did not contain the
  // tax-management view.
  EXPECT_FALSE(vv::IsNSGLIsOpen(nullptr));
  // A later view window would win a new search; the kept one is looked at instead.
  const vvp_window later = View(portal);
  NSGL(later);
  EXPECT_FALSE(vv::IsNSGLIsOpen(nullptr)) << "no new search";
  const vvp_window nsgl = NSGL(kept);
  EXPECT_TRUE(vv::IsNSGLIsOpen(nullptr)) << "the kept window shows it now";
  // The window kept at first no longer holds the tax-management view, so the next true can come
  // only from the other window. It shows that a successful answer lets go of the remembered
  // window.
  vvp_unregister_window(nsgl);
  EXPECT_TRUE(vv::IsNSGLIsOpen(nullptr)) << "a fresh search finds the later window";
}

// A portal that closed and opened again has new windows; the old view window
// would never show the tax-management view again.
TEST_F(MenuManagerTest, IsNSGLIsOpen_KeptViewWindowClosed_SearchesThePortalAgain) {
  const vvp_window old = Portal();
  // Has no tax-management view inside, so the false answer below makes this window the remembered
  // one. Closing the portal then leaves a handle that must not be used again.
  View(old);
  EXPECT_FALSE(vv::IsNSGLIsOpen(nullptr));
  vvp_unregister_window(old);
  NSGL(View(Portal()));
  EXPECT_TRUE(vv::IsNSGLIsOpen(nullptr));
}

// Every nested walk meets the windows below again; each is visited once, or a
// deep portal would take time doubling with every level.
TEST_F(MenuManagerTest, IsNSGLIsOpen_DeepPortal_VisitsEachWindowOnce) {
  vvp_window w = Portal();
  // With 40 levels, doubling at each would mean 2 to the power of 40, about a million million
  // visits. A walk that repeats windows would thus show up as a test that does not end, not as a
  // failed expectation.
  for (int level = 0; level < 40; ++level) w = Window("TPanel", "", w);
  NSGL(View(w));
  EXPECT_TRUE(vv::IsNSGLIsOpen(nullptr));
}

TEST_F(MenuManagerTest, IsNSGLIsOpen_OtherPortalCaptionOrClass_IsNoPortal) {
  // Right class with another caption, then the right caption with another class: both must match
  // for a window to count as the portal, even though each tree holds an open tax-management view.
  NSGL(View(Window(vv::kPortalMainClass, "Tavori", 0)));
  NSGL(View(Window("TForm", vv::kPortalMainCaption, 0)));
  EXPECT_FALSE(vv::IsNSGLIsOpen(nullptr));
}

// --- failures ------------------------------------------------------------------------------------

TEST_F(MenuManagerTest, GuardedOperations_WithoutThePlatform_AnswerFailAndReportTheirNames) {
  // Built while the platform is still there, because construction reads the menus from it.
  auto m = NewManager();
  global().platform = nullptr;
  struct Case {
    const char* name;
    // The lambdas below capture nothing, so they convert to plain function pointers and get the
    // manager as their argument.
    int (*run)(TMenuManager&);
  } const cases[] = {
      {"TMenuManager.Init", [](TMenuManager& x) { return x.Init(); }},
      {"TMenuManager.HideMenu", [](TMenuManager& x) { return x.HideMenu("93a"); }},
      {"TMenuManager.ShowMenu", [](TMenuManager& x) { return x.ShowMenu("93a"); }},
      {"TMenuManager.SetMenusState", [](TMenuManager& x) { return x.SetMenusState("00"); }},
  };
  for (const Case& c : cases) {
    // Lines from the previous case would otherwise be counted, and the checks below expect exactly
    // one log line and one entry trace.
    debugger().ClearLines();
    EXPECT_EQ(c.run(*m), -1) << c.name;
    const std::string msg = m->GetErrorInfo()->GetErrorMsg();
    EXPECT_EQ(m->GetErrorInfo()->GetErrorCode(), vv::kErrException) << c.name;
    // The operation's name in brackets comes before the text, so the same missing interface can be
    // told apart by the operation that needed it.
    EXPECT_EQ(msg, std::string("[") + c.name + "]宿主程序未提供平台管理接口。") << c.name;
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW), std::vector<std::string>{msg}) << c.name;
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter), std::vector<std::string>{c.name}) << c.name;
  }
}

TEST_F(MenuManagerTest, SetMenusState_RulesFail_AnswersFailAndStillPushesWhatWasBuilt) {
  platform().SetMenus({Code("101-01-00-00-00")});
  UserHides("93a");
  auto m = NewManager();
  // Taken away after construction, so the failure arises within the rules and not while the menus
  // are loaded.
  global().sysConfig = nullptr;
  platform().ClearCalls();
  EXPECT_EQ(m->SetMenusState("00"), -1);
  EXPECT_EQ(m->GetErrorInfo()->GetErrorMsg(), "[TMenuManager.InitMenus_DQY]宿主程序未提供系统配置接口。");
  // The user's hidden codes were already in the list when the rules failed, so they are still
  // sent. 101-01 appears in neither push.
  EXPECT_EQ(Pushes(), (std::vector<std::string>{"True:", "False:93a"}));
}

TEST_F(MenuManagerTest, CheckMenuDiff_RuleFails_ReportsItAndTheCodeGoesOnThroughTheGeneralRule) {
  Apply({});
  // Row 6 needs this option for 101-02-01-15, so the failure comes from that one rule.
  global().codeDict->option = nullptr;
  platform().SetMenus({Code("101-02-01-15-00")});
  auto m = NewManager();
  // The run still counts as a success; the error record is what tells the caller that a rule
  // failed.
  EXPECT_EQ(m->SetMenusState("00"), 0);
  EXPECT_EQ(m->GetErrorInfo()->GetErrorCode(), vv::kErrException);
  EXPECT_EQ(m->GetErrorInfo()->GetErrorMsg(), "[TMenuManager.CheckMenuDiff_DQY]宿主程序未提供编码字典选项。");
  // The code ends in 00, so the general rule shows it once row 6 could not decide.
  EXPECT_EQ(m->GetShowMenus(), std::vector<std::string>{Code("101-02-01-15-00")});
}

TEST_F(MenuManagerTest, IsMenuUse_Failure_IsLoggedWithoutTheErrorRecordAndTheAnswerStays) {
  NSGL(View(Portal()));
  global().sysConfig->SetNumber("NSGLMenuLimit", 1);
  global().ui = nullptr;
  auto m = NewManager();
  debugger().ClearLines();
  // The same parameters are refused when the user interface is present. Here the failure comes up
  // when the message is to be shown, and the answer stays true.
  EXPECT_TRUE(m->IsMenuUse("funccode=" + Code("101-02-01-00-00") + ";"));
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW),
            std::vector<std::string>{"[TMenuManager.IsMenuUse]宿主程序未提供用户界面接口。"});
  // Callers that look at the error record see nothing of this failure; the log line is its one
  // trace here.
  EXPECT_EQ(m->GetErrorInfo()->GetErrorCode(), 0);
}

TEST_F(MenuManagerTest, RefreshModeMenuByModeCode_TracesItselfAndAnswers0) {
  auto m = NewManager();
  platform().ClearCalls();
  debugger().ClearLines();
  EXPECT_EQ(m->RefreshModeMenuByModeCode(), 0);
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter),
            std::vector<std::string>{"TMenuManager.RefreshModeMenuByModeCode"});
  // The operation leaves the platform's menus alone, so the entry trace is its visible effect in
  // this test.
  EXPECT_TRUE(platform().Calls().empty());
}

// Needs no host, so it uses no fixture. The hidden-menu setting and the platform's code lists rest
// on this format, in which spaces, commas and quotes force quoting and an inner quote is doubled.
TEST(CommaText, JoinQuotesWhatSplitWouldCutAndSplitGivesItBack) {
  const std::vector<std::string> items = {"93a", "b c", "d,e", "f\"g", "h"};
  const std::string text = vv::JoinCommaText(items);
  EXPECT_EQ(text, "93a,\"b c\",\"d,e\",\"f\"\"g\",h");
  EXPECT_EQ(vv::SplitCommaText(text), items);
  // Unquoted spaces and tabs separate items just as commas do, the blank between two commas yields
  // no item, and a quote that is never closed runs to the end of the text.
  EXPECT_EQ(vv::SplitCommaText(" a , ,b\tc,\"open"), (std::vector<std::string>{"a", "b", "c", "open"}));
  EXPECT_TRUE(vv::SplitCommaText("").empty());
}

}  // namespace
