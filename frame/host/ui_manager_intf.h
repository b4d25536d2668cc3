// The host's user interface: messages, confirmations and new progress views. The
// library shows nothing itself; every dialog goes through here.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

struct IUIManager : IInterface {
  static constexpr Guid kIID = "{C55821D0-362A-4673-A479-7F47B29A21E6}"_guid;
  using Parent = IInterface;

  // Shows text to the user in the host's message box and answers the button the
  // user chose; the library passes 0 as kind (a plain message with one button)
  // and does not look at the answer.
  virtual int ShowMessageEx(const std::string& text, int kind) = 0;
  // Shows text to the user and returns when the user has closed it; the library
  // always passes 0 as flags.
  virtual void ShowMessage(const std::string& text, int flags) = 0;
  // Asks the user question and answers the button chosen (2: choose again; the
  // library passes 0 as flags).
  virtual int Confirm(const std::string& question, int flags) = 0;
  // A new progress view of the host's, not yet shown.
  virtual ComPtr<IProgressView> NewProgressView() = 0;
};

}  // namespace vv
