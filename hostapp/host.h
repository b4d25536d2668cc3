// The host's process-wide record: the service factory and the host record that the
// library finds at load. One Host is installed at a time. Ending a host sets every
// service variable registered with its factory to none, so that a library that
// stays loaded (a long-lived client makes and ends hosts around one load) never
// answers an interface of a host that has gone.
#pragma once

#include "frame/com.h"
#include "frame/host/host_record.h"
#include "hostapp/global_access.h"
#include "hostapp/service_factory.h"

namespace vvhost {

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Registers the host record under its agreed name, so that a library loaded
  // from now on finds this host's factory.
  void Install();
  // Removes the record; a library loaded later finds no host.
  void Uninstall();
  bool Installed() const { return installed_; }

  ServiceFactory& Factory() { return *factory_; }
  Debugger& Debug() { return factory_->Debug(); }
  // The global-access service and the host services it holds, registered with the
  // factory under their service names.
  GlobalAccess& Global() { return *global_; }
  // How many times the library asked the record's procedure for the factory.
  int FactoryRequests() const { return factoryRequests_; }

 private:
  static void FactoryProc(void** factory);
  static void FinalProc();

  ComPtr<ServiceFactory> factory_;
  ComPtr<GlobalAccess> global_;
  VvHostRecord record_{};
  bool installed_ = false;
  int factoryRequests_ = 0;
};

}  // namespace vvhost
