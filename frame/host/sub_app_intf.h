// The sub-application as the host runs it: its codes, folders and settings
// (ISubAppInfo), the host's read-only switches (ISysConfig) and the user settings
// store (IUserConfig).
#pragma once

#include "frame/com.h"

namespace vv {

struct ISubAppInfo : IInterface {
  static constexpr Guid kIID = "{0AD1D266-D159-4A54-8F8B-16B1E7AE7805}"_guid;
  using Parent = IInterface;
};

struct ISysConfig : IInterface {
  static constexpr Guid kIID = "{B7520267-4E79-41D2-963C-46C2D995A875}"_guid;
  using Parent = IInterface;
};

struct IUserConfig : IInterface {
  static constexpr Guid kIID = "{BC61CFF3-50B0-4918-8250-D0321D813215}"_guid;
  using Parent = IInterface;
};

}  // namespace vv
