#include "hostapp/host.h"

#include "frame/items.h"
#include "hostapp/column_info.h"
#include "hostapp/error_info.h"
#include "platform/platform.h"

namespace vvhost {

namespace {
Host* g_installed = nullptr;
}

Host::Host() : factory_(vv::Make<ServiceFactory>()), global_(vv::Make<GlobalAccess>()) {
  global_->RegisterServices(*factory_);
  record_.size = sizeof(VvHostRecord);
  record_.version = VV_HOST_RECORD_VERSION;
  record_.factory = &Host::FactoryProc;
  record_.final_proc = &Host::FinalProc;
  factory_->SetProc("NewErrorInfo", reinterpret_cast<void*>(&NewErrorInfoProc));
  // The host's item lists are column lists, which the column-set manager asks
  // NewItems for.
  factory_->RegisterHostClass(vv::IItems::kIID.ToString(), &vv::MakeUnknown<ColumnInfoList>);
}

Host::~Host() {
  // A library that stays loaded past this host must not keep its interfaces: its
  // accessors ask the next host's factory afresh.
  factory_->ClearServiceVars();
  Uninstall();
}

void Host::Install() {
  vvp_register_class(VV_HOST_CLASS_NAME, &record_);
  g_installed = this;
  installed_ = true;
}

void Host::Uninstall() {
  if (!installed_) return;
  vvp_unregister_class(VV_HOST_CLASS_NAME);
  if (g_installed == this) g_installed = nullptr;
  installed_ = false;
}

void Host::FactoryProc(void** factory) {
  if (!factory) return;
  *factory = nullptr;
  if (!g_installed) return;
  ++g_installed->factoryRequests_;
  vv::IServiceFactory* f = g_installed->factory_.get();
  // This reference belongs to the caller. Without it, the caller's release would use up the one
  // that factory_ holds.
  f->AddRef();
  *factory = static_cast<vv::IServiceFactory*>(f);
}

void Host::FinalProc() {}

}  // namespace vvhost
