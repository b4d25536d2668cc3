// The menu codes the menu manager works with, and the search for the portal
// program's tax-management view, by which the manager knows when to restrict the
// functions on offer.
#pragma once

#include <string>
#include <string_view>

#include "frame/host/error_info_intf.h"
#include "frame/host/menu_mgr_intf.h"

namespace vv {

// --- codes ------------------------------------------------------------------------

// The one code of the rules that stands without the sub-application code.
inline constexpr std::string_view kMenuCode93108_08 = "93108-08-00-00-00";

// A fixed code the host asks for by its getter: the code after P.
struct FixedMenuCode {
  std::string (IMenuManager::*getter)();
  std::string_view code;
};

// Every getter of a fixed code in the interface's order (GetMenuCodeEmpty and
// GetMenuCodes101_03 aside, which answer no single code).
inline constexpr FixedMenuCode kFixedMenuCodes[] = {
    {&IMenuManager::GetMenuCode101_01_00_00_00, "101-01-00-00-00"},
    {&IMenuManager::GetMenuCode103_01_00_00_00, "103-01-00-00-00"},
    {&IMenuManager::GetMenuCode103_02_00_00_00, "103-02-00-00-00"},
    {&IMenuManager::GetMenuCode101_02_00_00_00, "101-02-00-00-00"},
    {&IMenuManager::GetMenuCode101_02_00_01_00, "101-02-00-01-00"},
    {&IMenuManager::GetMenuCode101_02_01_00_00, "101-02-01-00-00"},
    {&IMenuManager::GetMenuCode101_02_01_01_00, "101-02-01-01-00"},
    {&IMenuManager::GetMenuCode101_02_01_02_00, "101-02-01-02-00"},
    {&IMenuManager::GetMenuCode101_02_01_03_00, "101-02-01-03-00"},
    {&IMenuManager::GetMenuCode101_02_01_04_00, "101-02-01-04-00"},
    {&IMenuManager::GetMenuCode101_02_01_05_00, "101-02-01-05-00"},
    {&IMenuManager::GetMenuCode101_02_01_06_00, "101-02-01-06-00"},
    {&IMenuManager::GetMenuCode101_02_01_07_00, "101-02-01-07-00"},
    {&IMenuManager::GetMenuCode101_02_01_08_00, "101-02-01-08-00"},
    {&IMenuManager::GetMenuCode101_02_01_09_00, "101-02-01-09-00"},
    {&IMenuManager::GetMenuCode101_02_01_10_00, "101-02-01-10-00"},
    {&IMenuManager::GetMenuCode101_02_01_11_00, "101-02-01-11-00"},
    {&IMenuManager::GetMenuCode101_02_01_11_01, "101-02-01-11-01"},
    {&IMenuManager::GetMenuCode101_02_01_11_02, "101-02-01-11-02"},
    {&IMenuManager::GetMenuCode101_02_01_11_03, "101-02-01-11-03"},
    {&IMenuManager::GetMenuCode101_02_01_11_04, "101-02-01-11-04"},
    {&IMenuManager::GetMenuCode101_02_01_11_05, "101-02-01-11-05"},
    {&IMenuManager::GetMenuCode101_02_01_11_06, "101-02-01-11-06"},
    {&IMenuManager::GetMenuCode101_02_01_11_07, "101-02-01-11-07"},
    {&IMenuManager::GetMenuCode101_02_01_11_08, "101-02-01-11-08"},
    {&IMenuManager::GetMenuCode101_02_01_12_00, "101-02-01-12-00"},
    {&IMenuManager::GetMenuCode101_02_04_00_00, "101-02-04-00-00"},
    {&IMenuManager::GetMenuCode101_02_03_00_00, "101-02-03-00-00"},
    {&IMenuManager::GetMenuCode101_02_02_00_00, "101-02-02-00-00"},
    {&IMenuManager::GetMenuCode101_02_01_11_09, "101-02-01-11-09"},
    {&IMenuManager::GetMenuCode101_02_01_13_00, "101-02-01-13-00"},
    {&IMenuManager::GetMenuCode101_02_01_14_00, "101-02-01-14-00"},
    {&IMenuManager::GetMenuCode101_02_01_11_10, "101-02-01-11-10"},
    {&IMenuManager::GetMenuCode101_02_01_11_11, "101-02-01-11-11"},
    {&IMenuManager::GetMenuCode101_02_01_11_12, "101-02-01-11-12"},
    {&IMenuManager::GetMenuCode101_02_01_11_13, "101-02-01-11-13"},
    {&IMenuManager::GetMenuCode101_02_01_11_14, "101-02-01-11-14"},
    {&IMenuManager::GetMenuCode101_02_01_11_15, "101-02-01-11-15"},
    {&IMenuManager::GetMenuCode106_01_00_00_00, "106-01-00-00-00"},
    {&IMenuManager::GetMenuCode101_02_01_15_00, "101-02-01-15-00"},
    {&IMenuManager::GetMenuCode104_04_00_00_00, "104-04-00-00-00"},
    {&IMenuManager::GetMenuCode104_04_01_00_00, "104-04-01-00-00"},
    {&IMenuManager::GetMenuCode104_04_02_00_00, "104-04-02-00-00"},
    {&IMenuManager::GetMenuCode101_03_03_00_00, "101-03-03-00-00"},
    {&IMenuManager::GetMenuCode101_03_04_00_00, "101-03-04-00-00"},
    {&IMenuManager::GetMenuCode110_02_00_00_00, "110-02-00-00-00"},
    {&IMenuManager::GetMenuCode101_02_05_01_00, "101-02-05-01-00"},
    {&IMenuManager::GetMenuCode101_02_05_02_00, "101-02-05-02-00"},
    {&IMenuManager::GetMenuCode100_01_00_00_00, "100-01-00-00-00"},
    {&IMenuManager::GetMenuCode103_03_00_00_00, "103-03-00-00-00"},
    {&IMenuManager::GetMenuCode105_06_00_00_00, "105-06-00-00-00"},
    {&IMenuManager::GetMenuCode111_01_01_00_00, "111-01-01-00-00"},
    {&IMenuManager::GetMenuCode111_01_01_01_00, "111-01-01-01-00"},
    {&IMenuManager::GetMenuCode101_02_01_16_00, "101-02-01-16-00"},
    {&IMenuManager::GetMenuCode112_01_01_02_00, "112-01-01-02-00"},
    {&IMenuManager::GetMenuCode112_01_01_03_00, "112-01-01-03-00"},
    {&IMenuManager::GetMenuCode112_01_01_00_00, "112-01-01-00-00"},
    {&IMenuManager::GetMenuCode117_01_01_00_00, "117-01-01-00-00"},
    {&IMenuManager::GetMenuCode117_01_01_01_00, "117-01-01-01-00"},
    {&IMenuManager::GetMenuCode118_01_01_01_00, "118-01-01-01-00"},
    {&IMenuManager::GetMenuCode118_01_01_00_00, "118-01-01-00-00"},
    {&IMenuManager::GetMenuCode112_01_01_05_00, "112-01-01-05-00"},
    {&IMenuManager::GetMenuCode110_05_00_00_00, "110-05-00-00-00"},
    {&IMenuManager::GetMenuCode101_02_01_11_16, "101-02-01-11-16"},
};

// The codes of GetMenuCodes101_03, in order.
inline constexpr std::string_view kMenuCodes101_03[] = {
    "101-03-00-00-00", "101-03-01-00-00", "101-03-02-00-00", "101-03-03-00-00", "101-03-04-00-00",
};

// The functions still on offer while the portal's tax-management view is open
// and the host limits the menus there: submission and what it needs.
inline constexpr std::string_view kNSGLAllowedMenus[] = {
    "103-02-00-00-00", "100-01-00-00-00", "101-03-00-00-00", "101-03-01-00-00",
    "101-03-02-00-00", "101-03-03-00-00", "101-03-04-00-00",
};

// The sub-application code P, asked of the host at every call; raises when the
// host has no sub-application information.
std::string SubAppMenuPrefix();
// P + code.
std::string FullMenuCode(std::string_view code);
// code with every occurrence of prefix taken out, left to right, without looking
// again at what the removal joins; code itself for an empty prefix.
std::string StripPrefix(const std::string& code, const std::string& prefix);

// --- the portal's tax-management view ---------------------------------------------

// The portal's main window, the view windows inside it, and the tax-management
// view that may stand in one of them.
inline constexpr const char* kPortalMainClass = "Tfrm_MainFrame";
inline constexpr const char* kPortalMainCaption = "Tavori门户";
inline constexpr const char* kPortalViewClass = "TFrmView";
inline constexpr const char* kNSGLViewClass = "TfrmMainFrameNSGL";
inline constexpr const char* kNSGLViewCaption = "纳税管理首页";

// True when the portal's tax-management view is open: a direct child of the
// portal's view window. The view window is found by walking the portal's windows
// (the last "TFrmView" of the walk) and kept, shared by every menu manager of the
// process, until the tax-management view has been seen in it or the window is
// gone; a later call then searches the portal again. An exception is logged as
// "[TMenuManager.IsNSGLIsOpen]" + its message, stored with code 1000001 in
// errorInfo (when there is one), and answers False.
bool IsNSGLIsOpen(IErrorInfo* errorInfo);
// Frees the list of windows visited by the last search; the next search makes it
// again. The view window found stays known.
void ForgetVisitedWindows();

}  // namespace vv
