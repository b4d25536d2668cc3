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
#include <vector>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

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
  // Takes the first occurrence of code out of the hide list, then rebuilds and
  // pushes both lists as HideMenu does. 0, or -1 with the reason in the error record.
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
  virtual std::string GetMenuCode101_01_00_00_00() = 0;
  virtual std::string GetMenuCode103_01_00_00_00() = 0;
  virtual std::string GetMenuCode103_02_00_00_00() = 0;
  virtual std::string GetMenuCode101_02_00_00_00() = 0;
  virtual std::string GetMenuCode101_02_00_01_00() = 0;
  virtual std::string GetMenuCode101_02_01_00_00() = 0;
  virtual std::string GetMenuCode101_02_01_01_00() = 0;
  virtual std::string GetMenuCode101_02_01_02_00() = 0;
  virtual std::string GetMenuCode101_02_01_03_00() = 0;
  virtual std::string GetMenuCode101_02_01_04_00() = 0;
  virtual std::string GetMenuCode101_02_01_05_00() = 0;
  virtual std::string GetMenuCode101_02_01_06_00() = 0;
  virtual std::string GetMenuCode101_02_01_07_00() = 0;
  virtual std::string GetMenuCode101_02_01_08_00() = 0;
  virtual std::string GetMenuCode101_02_01_09_00() = 0;
  virtual std::string GetMenuCode101_02_01_10_00() = 0;
  virtual std::string GetMenuCode101_02_01_11_00() = 0;
  virtual std::string GetMenuCode101_02_01_11_01() = 0;
  virtual std::string GetMenuCode101_02_01_11_02() = 0;
  virtual std::string GetMenuCode101_02_01_11_03() = 0;
  virtual std::string GetMenuCode101_02_01_11_04() = 0;
  virtual std::string GetMenuCode101_02_01_11_05() = 0;
  virtual std::string GetMenuCode101_02_01_11_06() = 0;
  virtual std::string GetMenuCode101_02_01_11_07() = 0;
  virtual std::string GetMenuCode101_02_01_11_08() = 0;
  virtual std::string GetMenuCode101_02_01_12_00() = 0;
  virtual std::string GetMenuCode101_02_04_00_00() = 0;
  virtual std::string GetMenuCode101_02_03_00_00() = 0;
  virtual std::string GetMenuCode101_02_02_00_00() = 0;
  virtual std::string GetMenuCode101_02_01_11_09() = 0;
  virtual std::string GetMenuCode101_02_01_13_00() = 0;
  virtual std::string GetMenuCode101_02_01_14_00() = 0;
  virtual std::string GetMenuCode101_02_01_11_10() = 0;
  virtual std::string GetMenuCode101_02_01_11_11() = 0;
  virtual std::string GetMenuCode101_02_01_11_12() = 0;
  virtual std::string GetMenuCode101_02_01_11_13() = 0;
  virtual std::string GetMenuCode101_02_01_11_14() = 0;
  virtual std::string GetMenuCode101_02_01_11_15() = 0;
  // Kept for the host; does nothing and answers 0.
  virtual int RefreshModeMenuByModeCode() = 0;
  virtual std::string GetMenuCode106_01_00_00_00() = 0;
  virtual std::string GetMenuCode101_02_01_15_00() = 0;
  virtual std::string GetMenuCode104_04_00_00_00() = 0;
  virtual std::string GetMenuCode104_04_01_00_00() = 0;
  virtual std::string GetMenuCode104_04_02_00_00() = 0;
  virtual std::string GetMenuCode101_03_03_00_00() = 0;
  virtual std::string GetMenuCode101_03_04_00_00() = 0;
  virtual std::string GetMenuCode110_02_00_00_00() = 0;
  virtual std::string GetMenuCode101_02_05_01_00() = 0;
  virtual std::string GetMenuCode101_02_05_02_00() = 0;
  // False, after showing the user why, when the portal's tax-management view is
  // open, the host limits the menus there (NSGLMenuLimit 1) and the function of
  // params ("funccode=...;") is one other than submission; True otherwise. Never
  // raises.
  virtual bool IsMenuUse(const std::string& params) = 0;
  virtual std::string GetMenuCode100_01_00_00_00() = 0;
  // P + "101-03-00-00-00" and the four codes below it, in order, joined by ",".
  virtual std::string GetMenuCodes101_03() = 0;
  virtual std::string GetMenuCode103_03_00_00_00() = 0;
  virtual std::string GetMenuCode105_06_00_00_00() = 0;
  virtual std::string GetMenuCode111_01_01_00_00() = 0;
  virtual std::string GetMenuCode111_01_01_01_00() = 0;
  virtual std::string GetMenuCode101_02_01_16_00() = 0;
  virtual std::string GetMenuCode112_01_01_02_00() = 0;
  virtual std::string GetMenuCode112_01_01_03_00() = 0;
  virtual std::string GetMenuCode112_01_01_00_00() = 0;
  virtual std::string GetMenuCode117_01_01_00_00() = 0;
  virtual std::string GetMenuCode117_01_01_01_00() = 0;
  virtual std::string GetMenuCode118_01_01_01_00() = 0;
  virtual std::string GetMenuCode118_01_01_00_00() = 0;
  // Always the empty text.
  virtual std::string GetMenuCodeEmpty() = 0;
  // These two are wide texts at the host (UTF-8 here, as every wide text).
  virtual std::string GetMenuCode112_01_01_05_00() = 0;
  virtual std::string GetMenuCode110_05_00_00_00() = 0;
  virtual std::string GetMenuCode101_02_01_11_16() = 0;

 protected:
  ~IMenuManager() = default;
};

}  // namespace vv
