// The host's progress display. A long operation starts it with a text, a maximum of
// 100 and the caption "进度", then sets text and position, opens sub-ranges and
// finishes it. Only the operations the library calls are declared.
#pragma once

#include <string>

#include "frame/com.h"

namespace vv {

struct IProgressView : IInterface {
  static constexpr Guid kIID = "{561CB6B8-48AF-45E4-8D55-826A5F8A4BF3}"_guid;
  using Parent = IInterface;

  virtual int GetPosition() = 0;
  virtual bool IsShown() = 0;
  virtual void SetPosition(int position) = 0;
  // The text shown with the bar.
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void ShowAgain() = 0;
  virtual void Start(const std::string& text, int max, const std::string& caption) = 0;
  virtual void Finish() = 0;
  // Positions set from now on move within [low, high] of the whole bar.
  virtual void SetSubRange(int low, int high) = 0;
  virtual void EndSubRange() = 0;
};

}  // namespace vv
