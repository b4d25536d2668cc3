// Class references: what the registry holds for each service class and what
// GetServiceClass_50F165E61988 hands the host, as an opaque pointer.
#pragma once

#include <cstdint>

#include "frame/com.h"

namespace vv {

struct PropInfo;

struct ClassRef {
  // The class's name as the system knows it ("TDKDJManager").
  const char* className;
  // The virtual constructor without arguments: a new instance, answered as its
  // first interface; the host asks it for the service interface.
  ComPtr<IInterface> (*create)();
  // The same construction, then the object uses the given property list (not
  // owned) in place of its own when list is not null.
  ComPtr<IInterface> (*createWithPropList)(int32_t count, const PropInfo* list);
};

}  // namespace vv
