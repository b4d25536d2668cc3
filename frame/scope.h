// Scope guards of the kit: whatever must be put back, finished or removed when a
// piece of work ends, however it ends. None of them lets an exception out of its
// destructor: a failing action is logged under the guard's name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

// Runs its action once when the scope ends, unless dismissed. An exception of the
// action is logged as "[name]message".
class ScopeExit {
 public:
  ScopeExit(const char* name, std::function<void()> action) : name_(name), action_(std::move(action)) {}
  ~ScopeExit();
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  // The action will not run.
  void Dismiss() { action_ = nullptr; }

 private:
  const char* name_;
  std::function<void()> action_;
};

// Finishes a progress view on every way out of the work that started it. A view
// of none is allowed and finishes nothing.
class ProgressGuard {
 public:
  explicit ProgressGuard(ComPtr<IProgressView> view) : view_(std::move(view)) {}
  ~ProgressGuard();
  ProgressGuard(const ProgressGuard&) = delete;
  ProgressGuard& operator=(const ProgressGuard&) = delete;

  IProgressView* View() const { return view_.get(); }

 private:
  ComPtr<IProgressView> view_;
};

// Paths (files or folders) that live as long as the work on them: each is removed,
// with everything below it, when the scope ends. An empty path is ignored.
class TempPath {
 public:
  TempPath() = default;
  explicit TempPath(std::string path) { Add(std::move(path)); }
  ~TempPath();
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;

  // One more path to remove.
  void Add(std::string path) { paths_.push_back(std::move(path)); }
  // The first path added ("" when none).
  std::string Path() const { return paths_.empty() ? std::string() : paths_.front(); }
  // Removes every path now (as the destructor would) and forgets them.
  void RemoveNow();
  // Forgets every path without removing it.
  void Keep() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};

}  // namespace vv
