// The withholding-agent manager, the library's own service, as the rest of the
// library reaches it through the host's factory. Its operations are declared with
// the manager.
#pragma once

#include "frame/app_manager_intf.h"
#include "frame/com.h"

namespace vv {

struct IDKDJManager : IAppManager {
  static constexpr Guid kIID = "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}"_guid;
  using Parent = IAppManager;
};

// The withholding-agent manager; none after one log line when the factory cannot make it.
ComPtr<IDKDJManager> DKDJManager();

}  // namespace vv
