// The five exports of frame/exports.h: C functions over the frame's registry,
// none of which lets an exception out.
#include "frame/exports.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/service_frame.h"

namespace {

void StoreErrMsg(char** errMsg, const std::string& text) noexcept {
  if (!errMsg) return;
  std::free(*errMsg);
  *errMsg = nullptr;
  if (text.empty()) return;
  if (char* copy = static_cast<char*>(std::malloc(text.size() + 1))) {
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *errMsg = copy;
  }
}

}  // namespace

extern "C" {

const void* GetServiceClass_50F165E61988(const char* name, char** errMsg) noexcept {
  std::string message;
  const vv::ClassRef* cls = nullptr;
  try {
    cls = vv::FindServiceClass(name ? name : "", message);
  } catch (const std::exception& e) {
    cls = nullptr;
    message = e.what();
  } catch (...) {
    cls = nullptr;
    message = "GetServiceClass: unknown failure";
  }
  try {
    StoreErrMsg(errMsg, message);
  } catch (...) {
  }
  return cls;
}

void ServicesFinal_50F165E61988(void) noexcept {
  try {
    vv::RunServiceFinalProcs();
  } catch (...) {
  }
}

void ServicesInit_50F165E61988(const char* params) noexcept {
  // The parameter string carries SERVICEDLL among its pairs; registration does
  // not depend on it.
  (void)params;
  try {
    vv::RunServiceInitProcs();
  } catch (...) {
  }
}

void SetServiceFactory_50F165E61988(void* factory) noexcept { (void)factory; }

void SetAppHandle_50F165E61988(uintptr_t handle) noexcept {
  try {
    vv::SetAppHandle(handle);
  } catch (...) {
  }
}

}  // extern "C"
