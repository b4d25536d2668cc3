#include "config/menu_codes.h"

#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "frame/frame_state.h"
#include "frame/exceptions.h"
#include "frame/host/required_services.h"
#include "frame/trace.h"
#include "platform/platform.h"

namespace vv {

// --- codes ------------------------------------------------------------------------

std::string SubAppMenuPrefix() {
  return RequireSubAppInfo()->GetSubAppCode();
}

std::string FullMenuCode(std::string_view code) { return SubAppMenuPrefix().append(code); }

std::string StripPrefix(const std::string& code, const std::string& prefix) {
  if (prefix.empty()) return code;
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = code.find(prefix, at)) != std::string::npos; at = hit + prefix.size())
    out.append(code, at, hit - at);
  return out.append(code, at);
}

// --- the portal's tax-management view ---------------------------------------------

namespace {

// The state of the search, one per process and kept in the frame's state: the
// windows visited by the search under way (made when first needed) and the view
// window found last.
struct PortalViewSearch {
  std::unique_ptr<std::set<vvp_window>> visited;
  vvp_window view = 0;
  // An exception of a visit, carried out of the platform's walk, which is C and
  // must not be unwound through.
  std::exception_ptr failure;
};

// The visiting step: each window once, however often the nested walks meet it; a
// later view window replaces an earlier one. Always goes on, but after a failure.
int VisitPortalWindow(vvp_window window, void* context) {
  auto& search = *static_cast<PortalViewSearch*>(context);
  if (search.failure) return 0;
  try {
    if (!search.visited->insert(window).second) return 1;
    char className[256];
    vvp_get_class_name(window, className, sizeof className);
    if (std::strcmp(className, kPortalViewClass) == 0) search.view = window;
    vvp_enum_child_windows(window, &VisitPortalWindow, context);
  } catch (...) {
    search.failure = std::current_exception();
  }
  return search.failure ? 0 : 1;
}

void SearchPortal(PortalViewSearch& search) {
  search.visited->clear();
  const vvp_window portal = vvp_find_window(kPortalMainClass, kPortalMainCaption);
  if (!portal) return;
  search.failure = nullptr;
  vvp_enum_child_windows(portal, &VisitPortalWindow, &search);
  if (search.failure) std::rethrow_exception(std::exchange(search.failure, nullptr));
}

}  // namespace

bool IsNSGLIsOpen(IErrorInfo* errorInfo) {
  return RunGuarded("TMenuManager.IsNSGLIsOpen", errorInfo, false, [] {
    PortalViewSearch& search = FrameOwned<PortalViewSearch>();
    if (!search.visited) search.visited = std::make_unique<std::set<vvp_window>>();
    // A view window that has closed can never show the view again; the portal's
    // new one is found by a fresh search.
    if (search.view && !vvp_is_window(search.view)) search.view = 0;
    if (!search.view) SearchPortal(search);
    if (!search.view) return false;
    // Once seen, the next call looks at the portal afresh.
    const bool open = vvp_find_child_window(search.view, 0, kNSGLViewClass, kNSGLViewCaption) != 0;
    if (open) search.view = 0;
    return open;
  });
}

void ForgetVisitedWindows() { FrameOwned<PortalViewSearch>().visited.reset(); }

}  // namespace vv
