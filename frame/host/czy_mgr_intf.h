// The operator-information manager, the library's own service, as the rest of the
// library reaches it through the host's factory. Its operations are declared with
// the manager.
#pragma once

#include "frame/business_object.h"
#include "frame/com.h"

namespace vv {

struct ICZYManager : IBusinessObject {
  static constexpr Guid kIID = "{847FD422-DE46-450E-AED2-368BF7E2837E}"_guid;
  using Parent = IBusinessObject;
};

// The operator-information manager; none after one log line when the factory cannot make it.
ComPtr<ICZYManager> CZYManager();

}  // namespace vv
