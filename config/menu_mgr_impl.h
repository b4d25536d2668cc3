// The menu manager: which of the client platform's menus are visible.
//
// From the platform's list of every menu code it computes a hide list and a show
// list, by the edition, by the codes themselves, by the host's switches, the
// region and the withholding agent's pay-tax model, on top of the menus the user
// hid, and hands both lists to the platform, the hide list last (a code in both
// ends up hidden). It also hides and shows single menus, and refuses functions
// other than submission while the portal's tax-management view is open.
//
// The lists live as long as the manager. SetMenusState starts them afresh from the
// user's hidden menus; HideMenu and ShowMenu change them one code at a time; the
// all-menus list stays the one of the last Init. Every change is pushed to the
// platform at once.
#pragma once

#include <string>
#include <vector>

#include "config/menu_codes.h"
#include "frame/business_object.h"
#include "frame/class_ref.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/menu_mgr_intf.h"
#include "frame/prop_info.h"

namespace vv {

struct HideRule;

// The edition kinds of SetMenusState.
inline constexpr const char* kAgentEditionKind = "99";
inline constexpr const char* kOtherEditionKind = "00";

inline constexpr const char* kNSGLMenuLimitMsg =
    "系统只提供申报表报送功能，如需修改申报数据请登录【Kaplen-个人所得税管理】软件。";

class TMenuManager final : public Implements<TBusinessObject, IMenuManager> {
  std::vector<std::string> FAllMenus;
  std::vector<std::string> FHideList;
  std::vector<std::string> FShowList;
  ComPtr<IErrorInfo> FErrorInfo;
  int FMenuVariant = 0;

 public:
  // Makes the error record and runs Init; a failed Init leaves its reason there.
  TMenuManager();

  int Init() override;
  int HideMenu(const std::string& code) override;
  int ShowMenu(const std::string& code) override;
  const std::vector<std::string>& GetHideMenus() override { return FHideList; }
  const std::vector<std::string>& GetAllMenus() override { return FAllMenus; }
  const std::vector<std::string>& GetShowMenus() override { return FShowList; }
  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  int SetMenusState(const std::string& kind) override;
  std::string StripMenuPrefix(const std::string& code) override { return StripPrefix(code, SubAppMenuPrefix()); }
  std::string GetFullMenuCode(const std::string& code) override { return FullMenuCode(code); }
#define VV_OVERRIDE_MENU_CODE(id) \
  std::string GetMenuCode##id() override { return FullMenuCode(FixedMenuCodeText(#id).View()); }
  VV_FIXED_MENU_CODES(VV_OVERRIDE_MENU_CODE)
#undef VV_OVERRIDE_MENU_CODE
  int RefreshModeMenuByModeCode() override;
  bool IsMenuUse(const std::string& params) override;
  std::string GetMenuCodes101_03() override;
  std::string GetMenuCodeEmpty() override { return ""; }

  // The agent edition: a code is shown when it ends in "99" outside the subtree
  // P + "101-02", else hidden. 0, or -1 with the reason in the error record.
  int InitMenus_DLB(const std::vector<std::string>& codes);
  // The other edition: the rule table first (CheckMenuDiff_DQY), then P +
  // "107-00-00-00-00" hidden, "93108-08-00-00-00" hidden outside the region 4403,
  // and every other code shown when it ends in "00", else hidden. Reads the menu
  // variant afresh. 0, or -1 with the reason in the error record.
  int InitMenus_DQY(const std::vector<std::string>& codes);
  // True, with code appended to the hide list, when the first rule whose codes
  // match code hides it; False when that rule keeps it or no rule matches (the
  // general rule then decides), and on a failure (its reason in the error record).
  bool CheckMenuDiff_DQY(const std::string& code);

  static constexpr auto kPublished = Publish<TBusinessObject>("TMenuManager");
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  // The visited windows of the portal search go with the manager; the view
  // window found stays known to the next one.
  ~TMenuManager() override { ForgetVisitedWindows(); }

  bool RuleHides(const HideRule& rule, size_t matched, const std::string& code, const std::string& prefix);
  // The pay-tax model of the current withholding agent ("SFXY" without a setting
  // or an agent).
  std::string PayTaxModel();
  // The show list made again from the all-menus list, then both pushed.
  void RebuildAndPush();
  void PushLists();
};

// The class reference the registry holds under IMenuManager's identifier.
extern const ClassRef kTMenuManagerClass;

// The register and unregister procedures of the manager's service unit.
void RegisterMenuManager();
void UnRegisterMenuManager();

}  // namespace vv
