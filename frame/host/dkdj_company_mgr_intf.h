// The company manager, the library's own service, as the rest of the library
// reaches it through the host's factory. Its operations are declared with the manager.
#pragma once

#include "frame/com.h"

namespace vv {

// Derives from IInterface directly, not from IBusinessObject.
struct IDKDJCompanyManager : IInterface {
  static constexpr Guid kIID = "{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}"_guid;
  using Parent = IInterface;
};

// The company manager; none after one log line when the factory cannot make it.
ComPtr<IDKDJCompanyManager> DKDJCompanyManager();

}  // namespace vv
