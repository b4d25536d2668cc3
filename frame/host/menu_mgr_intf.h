// The menu manager, the library's own service: it decides which of the client
// platform's menus are visible and hands the host the fixed menu codes.
//
// A menu code is the sub-application code P (ISubAppInfo GetSubAppCode, asked
// anew for every code built) followed by five groups of digits, three and then
// four times two: P + "101-02-01-11-03". Codes are 8-bit texts; the manager
// compares them exactly.
//
// The lists the manager hands out (GetHideMenus, GetAllMenus, GetShowMenus) are its
// own: the reference stays valid as long as the manager lives and always shows the
// list's content at the moment it is read, which the next Init, SetMenusState,
// HideMenu or ShowMenu changes. The caller never frees or changes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

// The fixed menu codes, each written once: X(101_02_01_11_03) stands for the
// getter GetMenuCode101_02_01_11_03, which answers P + "101-02-01-11-03". The
// interface keeps the host's order of operations, in which four operations that
// answer no single code stand between the codes; the five runs keep that order.
// The interface, the manager's overrides and kFixedMenuCodes are all made from
// these lists.
#define VV_FIXED_MENU_CODES_A(X) \
  X(101_01_00_00_00) X(103_01_00_00_00) X(103_02_00_00_00) X(101_02_00_00_00) \
  X(101_02_00_01_00) X(101_02_01_00_00) X(101_02_01_01_00) X(101_02_01_02_00) \
  X(101_02_01_03_00) X(101_02_01_04_00) X(101_02_01_05_00) X(101_02_01_06_00) \
  X(101_02_01_07_00) X(101_02_01_08_00) X(101_02_01_09_00) X(101_02_01_10_00) \
  X(101_02_01_11_00) X(101_02_01_11_01) X(101_02_01_11_02) X(101_02_01_11_03) \
  X(101_02_01_11_04) X(101_02_01_11_05) X(101_02_01_11_06) X(101_02_01_11_07) \
  X(101_02_01_11_08) X(101_02_01_12_00) X(101_02_04_00_00) X(101_02_03_00_00) \
  X(101_02_02_00_00) X(101_02_01_11_09) X(101_02_01_13_00) X(101_02_01_14_00) \
  X(101_02_01_11_10) X(101_02_01_11_11) X(101_02_01_11_12) X(101_02_01_11_13) \
  X(101_02_01_11_14) X(101_02_01_11_15)
#define VV_FIXED_MENU_CODES_B(X) \
  X(106_01_00_00_00) X(101_02_01_15_00) X(104_04_00_00_00) X(104_04_01_00_00) \
  X(104_04_02_00_00) X(101_03_03_00_00) X(101_03_04_00_00) X(110_02_00_00_00) \
  X(101_02_05_01_00) X(101_02_05_02_00)
#define VV_FIXED_MENU_CODES_C(X) \
  X(100_01_00_00_00)
#define VV_FIXED_MENU_CODES_D(X) \
  X(103_03_00_00_00) X(105_06_00_00_00) X(111_01_01_00_00) X(111_01_01_01_00) \
  X(101_02_01_16_00) X(112_01_01_02_00) X(112_01_01_03_00) X(112_01_01_00_00) \
  X(117_01_01_00_00) X(117_01_01_01_00) X(118_01_01_01_00) X(118_01_01_00_00)
#define VV_FIXED_MENU_CODES_E(X) \
  X(112_01_01_05_00) X(110_05_00_00_00) X(101_02_01_11_16)
#define VV_FIXED_MENU_CODES(X) \
  VV_FIXED_MENU_CODES_A(X) VV_FIXED_MENU_CODES_B(X) VV_FIXED_MENU_CODES_C(X) VV_FIXED_MENU_CODES_D(X) \
  VV_FIXED_MENU_CODES_E(X)

namespace vv {

struct IMenuManager : IInterface {
  static constexpr Guid kIID = "{A2FFA8D3-1399-48B4-BE4B-E17E584261FB}"_guid;
  using Parent = IInterface;

  // Empties the hide and show lists and takes the platform's list of all menus
  // afresh. 0; -1 with the reason in the error record when the platform cannot
  // be asked.
  virtual int Init() = 0;
  // Adds code to the hide list (once), makes the show list every menu of the
  // all-menus list that is not hidden, and pushes both lists to the platform,
  // the show list first. 0, or -1 with the reason in the error record.
  virtual int HideMenu(const std::string& code) = 0;
  // Takes every occurrence of code out of the hide list (a menu hidden both by the
  // user and by a rule stands there twice), then rebuilds and pushes both lists as
  // HideMenu does. 0, or -1 with the reason in the error record.
  virtual int ShowMenu(const std::string& code) = 0;
  // The codes to hide, in the order added (a code may stand twice).
  virtual const std::vector<std::string>& GetHideMenus() = 0;
  // Every menu code of the platform as the last Init found it.
  virtual const std::vector<std::string>& GetAllMenus() = 0;
  // The codes to show.
  virtual const std::vector<std::string>& GetShowMenus() = 0;
  // The record of the last failure.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Computes both lists for the edition kind ("99" the agent edition, "00" the
  // other) on top of the user's hidden menus and pushes them to the platform, the
  // hide list last, so that a code in both ends up hidden. Only while the host's
  // run flag is "0"; otherwise answers -1 and asks the platform nothing. 0 when
  // computed; -1 for another kind (the user's hidden menus are still pushed) or a
  // failure (its reason in the error record; lists built so far are pushed).
  virtual int SetMenusState(const std::string& kind) = 0;
  // code with every occurrence of P taken out (letter case respected); code itself
  // when P is empty.
  virtual std::string StripMenuPrefix(const std::string& code) = 0;
  // P + code.
  virtual std::string GetFullMenuCode(const std::string& code) = 0;

  // The fixed codes: each getter answers P + the code its name spells, hyphens for
  // the underscores (GetMenuCode101_02_01_11_03: P + "101-02-01-11-03").
#define VV_DECLARE_MENU_CODE(id) virtual std::string GetMenuCode##id() = 0;
  VV_FIXED_MENU_CODES_A(VV_DECLARE_MENU_CODE)
  // Kept for the host; does nothing and answers 0.
  virtual int RefreshModeMenuByModeCode() = 0;
  VV_FIXED_MENU_CODES_B(VV_DECLARE_MENU_CODE)
  // False, after showing the user why, when the portal's tax-management view is
  // open, the host limits the menus there (NSGLMenuLimit 1) and the function of
  // params ("funccode=...;") is one other than submission; True otherwise. Never
  // raises.
  virtual bool IsMenuUse(const std::string& params) = 0;
  VV_FIXED_MENU_CODES_C(VV_DECLARE_MENU_CODE)
  // P + "101-03-00-00-00" and the four codes below it, in order, joined by ",".
  virtual std::string GetMenuCodes101_03() = 0;
  VV_FIXED_MENU_CODES_D(VV_DECLARE_MENU_CODE)
  // Always the empty text.
  virtual std::string GetMenuCodeEmpty() = 0;
  // The first two of these are wide texts at the host (UTF-8 here, as every wide text).
  VV_FIXED_MENU_CODES_E(VV_DECLARE_MENU_CODE)
#undef VV_DECLARE_MENU_CODE

 protected:
  ~IMenuManager() = default;
};

// The code of a fixed getter without P, from the name part of its getter:
// "101_02_01_11_03" gives "101-02-01-11-03".
class FixedMenuCodeText {
 public:
  static constexpr size_t kLength = 15;
  consteval explicit FixedMenuCodeText(const char (&id)[kLength + 1]) {
    for (size_t i = 0; i < kLength; ++i) text_[i] = id[i] == '_' ? '-' : id[i];
  }
  constexpr std::string_view View() const { return {text_, kLength}; }

 private:
  char text_[kLength + 1] = {};
};

// A fixed code the host asks for by its getter, with its code after P.
struct FixedMenuCode {
  std::string (IMenuManager::*getter)();
  FixedMenuCodeText code;
};

// Every getter of a fixed code in the interface's order (GetMenuCodeEmpty and
// GetMenuCodes101_03 aside, which answer no single code).
inline constexpr FixedMenuCode kFixedMenuCodes[] = {
#define VV_FIXED_MENU_CODE_ROW(id) {&IMenuManager::GetMenuCode##id, FixedMenuCodeText(#id)},
    VV_FIXED_MENU_CODES(VV_FIXED_MENU_CODE_ROW)
#undef VV_FIXED_MENU_CODE_ROW
};

}  // namespace vv
