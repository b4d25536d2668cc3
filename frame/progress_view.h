// The progress display that does nothing: it stands in whenever a caller passes none.
#pragma once

#include "frame/com.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

class TDefaultProgressView final : public Implements<RefCountedObject, IProgressView> {
 public:
  int GetPosition() override { return 0; }
  bool IsShown() override { return false; }
  void SetPosition(int) override {}
  void SetCaption(const std::string&) override {}
  void ShowAgain() override {}
  void Start(const std::string&, int, const std::string&) override {}
  void Finish() override {}
  void SetSubRange(int, int) override {}
  void EndSubRange() override {}
};

// view, or a new TDefaultProgressView when view is none.
inline ComPtr<IProgressView> ProgressOrDefault(IProgressView* view) {
  if (view) return ComPtr<IProgressView>(view);
  return Make<TDefaultProgressView>();
}

}  // namespace vv
