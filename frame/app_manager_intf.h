// The application manager: the first operations of every sub-application manager
// the host drives (the withholding-agent manager derives from it).
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

struct IAppManager : IInterface {
  static constexpr Guid kIID = "{A027BC1A-098B-4C80-AD9E-6E4A89B67E79}"_guid;
  using Parent = IInterface;

  // The manager's error record; the host reads the reason of a failed operation there.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Prepares the sub-application from the host's parameter string; 0 on success.
  virtual int InitSubApp(const std::string& params, IProgressView* progress) = 0;
  // Shows the view numbered index with the host's argument; 0 on success.
  virtual int ShowFrmView(int index, IInterface* arg) = 0;
  // Releases what the sub-application holds before the host frees the library; 0 on success.
  virtual int FreeDLLProc() = 0;
  // True from construction until SetAppFlag(false).
  virtual bool GetAppFlag() = 0;
  virtual void SetAppFlag(bool value) = 0;
};

}  // namespace vv
