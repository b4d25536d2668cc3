#include "config/menu_mgr_impl.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "frame/accessors.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/exceptions.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/service_frame.h"
#include "frame/text/comma_text.h"
#include "frame/trace.h"

namespace vv {

// --- the rule table of the other edition --------------------------------------------

// When a rule hides the codes it matches.
enum class HiddenWhen : uint8_t {
  kVariantIsNot,        // the menu variant is not the rule's variant
  kSwitchOff,           // the rule's switch is off
  kSwitchOn,            // the rule's switch is on
  kSwitch220IsZero,     // SwitchMenu220 is 0
  kDeclareOptionOff,    // not both: the code-dictionary option on and the declare state 0 or 1
  kVariantOrPayTaxYHD,  // variant not 3; with 3 the codes after the first when the model is "YHD"
  kAlways,
  kAgentMenuOptionOff,  // the current agent's AgentMenuOption is off
  kPayTaxModelSFXY,     // the pay-tax model is "SFXY"
  kRegionNotBeginning,  // the region code does not begin with the rule's region
};

// One row: the codes it matches (after P; the first empty one ends them), whether
// a code matches by containing P + the first rather than by equalling one, and
// when the row hides what it matches. The first row that matches decides.
struct HideRule {
  std::array<std::string_view, 4> codes;
  bool contains = false;
  HiddenWhen when;
  int variant = 0;
  bool (ISysConfig::*onOff)() = nullptr;
  std::string_view region = {};
};

namespace {

using enum HiddenWhen;

constexpr HideRule kHideRules[] = {
    {.codes = {"104-03"}, .contains = true, .when = kVariantIsNot, .variant = 2},
    {.codes = {"104-01-01-00-00"}, .when = kVariantIsNot, .variant = 1},
    {.codes = {"104-02-00-00-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu104_02},
    {.codes = {"220-00-00-00-00"}, .when = kSwitch220IsZero},
    {.codes = {"104-05-00-00-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu104_05},
    {.codes = {"101-02-01-15-00"}, .when = kDeclareOptionOff},
    {.codes = {"104-04-00-00-00", "104-04-01-00-00", "104-04-02-00-00"}, .when = kVariantOrPayTaxYHD},
    {.codes = {"110-02-00-00-00"}, .when = kAlways},
    {.codes = {"101-02-03-00-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu101_02_03},
    {.codes = {"101-02-02-00-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu101_02_02},
    {.codes = {"101-02-05-01-00", "112-01-01-00-00", "112-01-01-04-00", "112-01-01-05-00"},
     .when = kAgentMenuOptionOff},
    {.codes = {"105-06-00-00-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu105_06},
    {.codes = {"101-02-01-16-00"}, .when = kSwitchOn, .onOff = &ISysConfig::SwitchHideMenu101_02_01_16},
    {.codes = {"117-01-01-00-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu117_01_01},
    {.codes = {"104-04-03-00-00"}, .when = kPayTaxModelSFXY},
    {.codes = {"105-09-00-00-00"}, .when = kRegionNotBeginning, .region = "22"},
    {.codes = {"101-03-05-00-00"}, .when = kRegionNotBeginning, .region = "31"},
    {.codes = {"107-01-02-00-00"}, .when = kRegionNotBeginning, .region = "4403"},
    {.codes = {"101-02-01-17-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu101_02_01_17},
    {.codes = {"101-02-06-00-00"}, .when = kSwitchOff, .onOff = &ISysConfig::SwitchMenu101_02_06},
    {.codes = {"101-02-06-01-00"}, .when = kSwitchOn, .onOff = &ISysConfig::SwitchHideMenu101_02_06_01},
};

// The codes the general rules of the two editions name.
constexpr std::string_view kMenuCode107 = "107-00-00-00-00";
constexpr std::string_view kAgentHiddenSubtree = "101-02";
constexpr std::string_view kPayTaxModelIdent = "PayTaxModel";
constexpr const char* kPayTaxModelDefault = "SFXY";
constexpr const char* kPayTaxModelYHD = "YHD";
constexpr std::string_view kRegion4403 = "4403";
constexpr const char* kFuncCodeKey = "funccode";


std::string RegionCode() { return RequirePlatformManager()->GetCurrentXZQHDM(); }

// The last two characters of code (all of a shorter one).
std::string_view LastTwo(std::string_view code) { return code.substr(code.size() < 2 ? 0 : code.size() - 2); }

bool Contains(const std::vector<std::string>& list, const std::string& code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

// The index of the rule's code that code matches, or -1.
int MatchedCode(const HideRule& rule, const std::string& code, const std::string& prefix) {
  if (rule.contains) return code.find(prefix + std::string(rule.codes[0])) != std::string::npos ? 0 : -1;
  for (size_t i = 0; i < rule.codes.size() && !rule.codes[i].empty(); ++i)
    if (code.size() == prefix.size() + rule.codes[i].size() && code.starts_with(prefix) &&
        code.ends_with(rule.codes[i]))
      return static_cast<int>(i);
  return -1;
}

}  // namespace

// --- the service unit ------------------------------------------------------------------

const ClassRef kTMenuManagerClass = MakeClassRef<TMenuManager>();

void RegisterMenuManager() { RegisterServiceClassByGUID(IMenuManager::kIID, &kTMenuManagerClass); }
void UnRegisterMenuManager() { UnRegisterServiceClassByGUID(IMenuManager::kIID); }

// --- construction and the lists -------------------------------------------------------

TMenuManager::TMenuManager() {
  FErrorInfo = NewErrorInfo();
  Init();  // a failure is in the error record
}

int TMenuManager::Init() {
  return RunGuarded("TMenuManager.Init", FErrorInfo, kResultFail, [&] {
    FHideList.clear();
    FShowList.clear();
    FAllMenus = RequirePlatformManager()->GetAllMenus();
    return kResultOk;
  });
}

void TMenuManager::PushLists() {
  ComPtr<IPlatformManager> platform = RequirePlatformManager();
  platform->SetMenusVisible(JoinCommaText(FShowList), true);
  platform->SetMenusVisible(JoinCommaText(FHideList), false);
}

void TMenuManager::RebuildAndPush() {
  FShowList.clear();
  for (const std::string& code : FAllMenus)
    if (!Contains(FHideList, code)) FShowList.push_back(code);
  PushLists();
}

int TMenuManager::HideMenu(const std::string& code) {
  return RunGuarded("TMenuManager.HideMenu", FErrorInfo, kResultFail, [&] {
    if (!Contains(FHideList, code)) FHideList.push_back(code);
    RebuildAndPush();
    return kResultOk;
  });
}

int TMenuManager::ShowMenu(const std::string& code) {
  return RunGuarded("TMenuManager.ShowMenu", FErrorInfo, kResultFail, [&] {
    std::erase(FHideList, code);
    RebuildAndPush();
    return kResultOk;
  });
}

// --- computing the lists --------------------------------------------------------------

int TMenuManager::SetMenusState(const std::string& kind) {
  return RunGuarded("TMenuManager.SetMenusState", FErrorInfo, kResultFail, [&] {
    int result = kResultFail;
    // Menus are left alone while the client is not running normally.
    if (GlobalAccess()->GetRunFlag() != "0") return result;
    // The user's own hidden menus come first.
    FShowList.clear();
    FHideList = SplitCommaText(RequireUserConfig()->GetHiddenMenus());
    const std::vector<std::string> codes = RequirePlatformManager()->GetAllMenus();
    // A failure of the rules is in the error record; what they built is pushed.
    if (kind == kAgentEditionKind)
      result = InitMenus_DLB(codes);
    else if (kind == kOtherEditionKind)
      result = InitMenus_DQY(codes);
    PushLists();
    return result;
  });
}

int TMenuManager::InitMenus_DLB(const std::vector<std::string>& codes) {
  return RunGuarded("TMenuManager.InitMenus_DLB", FErrorInfo, kResultFail, [&] {
    const std::string subtree = FullMenuCode(kAgentHiddenSubtree);
    for (const std::string& code : codes) {
      const bool shown = LastTwo(code) == "99" && code.find(subtree) == std::string::npos;
      (shown ? FShowList : FHideList).push_back(code);
    }
    return kResultOk;
  });
}

int TMenuManager::InitMenus_DQY(const std::vector<std::string>& codes) {
  return RunGuarded("TMenuManager.InitMenus_DQY", FErrorInfo, kResultFail, [&] {
    FMenuVariant = RequireSysConfig()->MenuVariant();
    const std::string code107 = FullMenuCode(kMenuCode107);
    for (const std::string& code : codes) {
      if (CheckMenuDiff_DQY(code)) continue;
      if (code == code107 || (code == kMenuCode93108_08 && RegionCode().find(kRegion4403) == std::string::npos))
        FHideList.push_back(code);
      else
        (LastTwo(code) == "00" ? FShowList : FHideList).push_back(code);
    }
    return kResultOk;
  });
}

bool TMenuManager::CheckMenuDiff_DQY(const std::string& code) {
  return RunGuarded("TMenuManager.CheckMenuDiff_DQY", FErrorInfo, false, [&] {
    const std::string prefix = SubAppMenuPrefix();
    for (const HideRule& rule : kHideRules) {
      const int matched = MatchedCode(rule, code, prefix);
      if (matched < 0) continue;
      if (!RuleHides(rule, static_cast<size_t>(matched), code, prefix)) return false;
      FHideList.push_back(code);
      return true;
    }
    return false;
  });
}

bool TMenuManager::RuleHides(const HideRule& rule, size_t matched, const std::string& code, const std::string&) {
  switch (rule.when) {
    case kVariantIsNot:
      return FMenuVariant != rule.variant;
    case kSwitchOff:
      return !(RequireSysConfig().get()->*rule.onOff)();
    case kSwitchOn:
      return (RequireSysConfig().get()->*rule.onOff)();
    case kSwitch220IsZero:
      return RequireSysConfig()->SwitchMenu220() == 0;
    case kDeclareOptionOff: {
      if (!RequireCodeDictOption()->GetOptionValue()) return true;
      const int state = RequireSBInfo()->GetDeclareState();
      return state != 0 && state != 1;
    }
    case kVariantOrPayTaxYHD:
      if (FMenuVariant != 3) return true;
      return matched > 0 && !Contains(FHideList, code) && PayTaxModel() == kPayTaxModelYHD;
    case kAlways:
      return true;
    case kAgentMenuOptionOff: {
      // Without a current agent no agent option is on.
      ComPtr<IKjywrInfo> agent = GetCurrentKjywrInfo();
      return !agent || !agent->GetAgentMenuOption();
    }
    case kPayTaxModelSFXY:
      return PayTaxModel() == kPayTaxModelDefault;
    case kRegionNotBeginning:
      return !RegionCode().starts_with(rule.region);
  }
  return false;
}

std::string TMenuManager::PayTaxModel() {
  ComPtr<IKjywrInfo> agent = GetCurrentKjywrInfo();
  if (!agent) return kPayTaxModelDefault;
  return RequireUserConfig()
      ->ReadString(agent->GetKJYWRBM(), std::string(kPayTaxModelIdent), kPayTaxModelDefault);
}

// --- the remaining operations -----------------------------------------------------------

int TMenuManager::RefreshModeMenuByModeCode() {
  return RunGuarded("TMenuManager.RefreshModeMenuByModeCode", FErrorInfo, kResultFail, [] { return kResultOk; });
}

std::string TMenuManager::GetMenuCodes101_03() {
  const std::string prefix = SubAppMenuPrefix();
  std::string out;
  for (std::string_view code : kMenuCodes101_03) (out += out.empty() ? "" : ",") += prefix + std::string(code);
  return out;
}

bool TMenuManager::IsMenuUse(const std::string& params) {
  bool result = true;
  // A failure is only logged: the answer stays what it was.
  RunGuarded("TMenuManager.IsMenuUse", static_cast<IErrorInfo*>(nullptr), [&] {
    if (!IsNSGLIsOpen(FErrorInfo.get()) || RequireSysConfig()->NSGLMenuLimit() != 1) return;
    ComPtr<IBaseFuncs> base = RequireBaseFuncs();
    const std::string funcCode = base->HasParam(params, kFuncCodeKey) ? base->GetParam(params, kFuncCodeKey) : "";
    if (funcCode.empty()) return;
    const std::string prefix = SubAppMenuPrefix();
    for (std::string_view allowed : kNSGLAllowedMenus)
      if (funcCode == prefix + std::string(allowed)) return;
    RequireUIManager()->ShowMessage(kNSGLMenuLimitMsg, 0);
    result = false;
  });
  return result;
}

}  // namespace vv
