// The library's service units in registration order.
#pragma once

#include <cstddef>

#include "frame/service_frame.h"

namespace vv {

extern const ServiceUnit kServiceUnits[];
extern const size_t kServiceUnitCount;

}  // namespace vv
