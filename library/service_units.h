// The library's service units in registration order: the table that the load
// hands to the frame. The product's table (service_units.cpp) is the one place
// that names every subsystem; it stands above them all, as does the rest of this
// folder, which builds libvevuzodi.so from the rooms.
#pragma once

#include <cstddef>

#include "frame/service_frame.h"

namespace vv {

extern const ServiceUnit kServiceUnits[];
extern const size_t kServiceUnitCount;

}  // namespace vv
