// Load and unload of the shared library. The service-unit table comes from the
// file the build links beside this one (library/service_units.cpp in the product,
// a table of dummy units in the tests' library).
#include "frame/service_frame.h"
#include "library/service_units.h"

namespace {

__attribute__((constructor)) void LibraryLoad() {
  try {
    vv::FrameLoad(vv::kServiceUnits, vv::kServiceUnitCount);
  } catch (...) {
  }
}

__attribute__((destructor)) void LibraryUnload() {
  try {
    vv::FrameUnload();
  } catch (...) {
  }
}

}  // namespace
