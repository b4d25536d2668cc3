// The tax bureau's channels as the host offers them: file transactions
// (INetManager: 6021 and 6002 through one manager, 6046 and 6028 through the tax
// network's) and the JSON services (IJsonService).
#pragma once

#include "frame/com.h"

namespace vv {

struct INetManager : IInterface {
  static constexpr Guid kIID = "{43E006DA-1A48-4B78-B949-8BBBEF12412B}"_guid;
  using Parent = IInterface;
};

struct IJsonService : IInterface {
  static constexpr Guid kIID = "{5A5A5B86-C5CB-407D-9227-0A04319A7D44}"_guid;
  using Parent = IInterface;
};

}  // namespace vv
