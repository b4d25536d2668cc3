// A host of its own, built outside the tree against the installed package only
// (CMakeLists.txt here through find_package, or pkg-config): it loads the
// installed service library without registering a host record and prints what
// the library answers a class request with, its own error text.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "frame/exports.h"
#include "frame/host/dkdj_mgr_intf.h"  // C++20: the interfaces' GUIDs are consteval literals
#include "frame/host/host_record.h"
#include "platform/platform.h"

// The service name under which the library registers its withholding-agent manager.
constexpr const char* kDKDJManagerName = "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}";
static_assert(vv::IDKDJManager::kIID == "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}"_guid);

int main() {
  const void* record = nullptr;
  std::printf("host record: %s\n", vvp_get_class_info(VV_HOST_CLASS_NAME, &record) ? "registered" : "none");
  std::printf("library: %s\n", VEVUZODI_LIBRARY);
  void* library = dlopen(VEVUZODI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::printf("cannot load: %s\n", dlerror());
    return 1;
  }
  auto getServiceClass = reinterpret_cast<VvGetServiceClassFn>(dlsym(library, "GetServiceClass_50F165E61988"));
  if (!getServiceClass) {
    std::printf("no export GetServiceClass_50F165E61988\n");
    return 1;
  }
  char* text = nullptr;
  const void* cls = getServiceClass(kDKDJManagerName, &text);
  std::printf("class: %s\nerror text: %s\n", cls ? "found" : "none", text ? text : "");
  std::free(text);
  dlclose(library);
  return cls ? 1 : 0;
}
