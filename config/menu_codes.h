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
