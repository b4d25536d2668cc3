// Load and unload of the shared library. The service-unit table comes from the
// file the build links beside this one (frame/service_units.cpp in the product).
#include "frame/service_frame.h"
#include "frame/service_units.h"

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
