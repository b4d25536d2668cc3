/*
 * Destructor work runs inside a try block because an exception leaving a destructor would end the
 * process; TempPath instead takes filesystem errors as codes.
 */
#include "frame/scope.h"

#include <exception>
#include <filesystem>

#include "frame/trace.h"

namespace vv {

namespace {
void LogGuardFailure(const char* name, const char* message) {
  LogMsg(std::string("[") + name + "]" + message);
}
}  // namespace

ScopeExit::~ScopeExit() {
  if (!action_) return;
  try {
    action_();
  } catch (const std::exception& e) {
    LogGuardFailure(name_, e.what());
  } catch (...) {
    LogGuardFailure(name_, "unknown exception");
  }
}

ProgressGuard::~ProgressGuard() {
  if (!view_) return;
  try {
    view_->Finish();
  } catch (const std::exception& e) {
    LogGuardFailure("ProgressGuard", e.what());
  } catch (...) {
    LogGuardFailure("ProgressGuard", "unknown exception");
  }
}

TempPath::~TempPath() { RemoveNow(); }

void TempPath::RemoveNow() {
  for (const std::string& path : paths_) {
    if (path.empty()) continue;
    // The error_code overload reports a failed removal without throwing, so one stuck path does
    // not stop the rest.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // Emptying the list leaves the destructor's later call nothing to do.
  paths_.clear();
}

}  // namespace vv
