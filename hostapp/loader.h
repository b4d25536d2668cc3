// Loads the service library, looks up its five exports and unloads it. Before it
// unloads, it releases every service the factory holds whose class lies in the
// library, sets to none and forgets every registered service variable that lies in
// it (the image may stay mapped under another handle of the client) and removes
// from the host's class lists every class that lies in it, so that the host never
// touches an unloaded library.
#pragma once

#include <cstdint>
#include <string>

#include "frame/class_ref.h"
#include "frame/exports.h"
#include "hostapp/host.h"

namespace vvhost {

class Loader {
 public:
  explicit Loader(Host& host) : host_(host) {}
  ~Loader() { Unload(); }
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Loads path and resolves the exports; false with the reason in Error() when the
  // file cannot be loaded or lacks an export. Points the factory's class resolver
  // at the library.
  bool Load(const std::string& path);
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

  // The exports, wrapped: texts in and out as std::string.
  const vv::ClassRef* GetServiceClass(const std::string& name, std::string& errMsg);
  void ServicesInit(const std::string& params);
  void ServicesFinal();
  void SetServiceFactory(void* p);
  void SetAppHandle(uintptr_t handle);

  // True when address lies in the loaded library's image.
  bool InLibrary(const void* address) const;

 private:
  Host& host_;
  void* handle_ = nullptr;
  const void* base_ = nullptr;
  std::string error_;
  VvGetServiceClassFn getServiceClass_ = nullptr;
  VvServicesFinalFn servicesFinal_ = nullptr;
  VvServicesInitFn servicesInit_ = nullptr;
  VvSetServiceFactoryFn setServiceFactory_ = nullptr;
  VvSetAppHandleFn setAppHandle_ = nullptr;
};

}  // namespace vvhost
