/*
 * Binds the host to one shared library at a time through dlopen and dlsym. Load drops the library
 * held before, resolves the exports into function pointers and hands the factory a resolver that
 * leads back to GetServiceClass. Unload takes the same ties apart in reverse, and the destructor
 * runs it too.
 */
#include "hostapp/loader.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vvhost {

namespace {

template <class Fn>
bool Resolve(void* handle, const char* name, Fn& fn, std::string& error) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!fn) error = std::string("the service library lacks the export ") + name;
  return fn != nullptr;
}

}  // namespace

bool Loader::Load(const std::string& path) {
  Unload();
  error_.clear();
  // RTLD_NOW makes an unresolved symbol fail here instead of at some later call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded afterwards.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "cannot load the service library " + path + ": " + (why ? why : "unknown reason");
    return false;
  }
  // The chain stops at the first export that is missing, so error_ names that one.
  bool ok = Resolve(handle_, "GetServiceClass_50F165E61988", getServiceClass_, error_) &&
            Resolve(handle_, "ServicesFinal_50F165E61988", servicesFinal_, error_) &&
            Resolve(handle_, "ServicesInit_50F165E61988", servicesInit_, error_) &&
            Resolve(handle_, "SetServiceFactory_50F165E61988", setServiceFactory_, error_) &&
            Resolve(handle_, "SetAppHandle_50F165E61988", setAppHandle_, error_);
  if (!ok) {
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  // The image's base address, found through one of its own exports, is what InLibrary compares
  // other addresses with.
  Dl_info info{};
  base_ = dladdr(reinterpret_cast<void*>(getServiceClass_), &info) ? info.dli_fbase : nullptr;
  host_.Factory().SetClassResolver(
      [this](const std::string& name, std::string& err) { return GetServiceClass(name, err); });
  return true;
}

bool Loader::InLibrary(const void* address) const {
  if (!handle_ || !address) return false;
  Dl_info info{};
  return dladdr(address, &info) && info.dli_fbase == base_;
}

void Loader::Unload() {
  if (!handle_) return;
  auto inLibrary = [this](const void* p) { return InLibrary(p); };
  ServiceFactory& factory = host_.Factory();
  // The purge must come before dlclose: InLibrary needs handle_ and base_ still set and the image
  // still mapped.
  factory.ReleaseServicesIf(inLibrary);
  factory.ForgetServiceVarsIf(inLibrary);
  for (const auto& list : factory.Lists().ClassLists())
    list->RemoveIf([&](const vv::ClassRef* cls) { return InLibrary(cls); });
  factory.SetClassResolver(nullptr);
  dlclose(handle_);
  handle_ = nullptr;
  base_ = nullptr;
}

const vv::ClassRef* Loader::GetServiceClass(const std::string& name, std::string& errMsg) {
  errMsg.clear();
  if (!getServiceClass_) return nullptr;
  char* text = nullptr;
  const void* cls = getServiceClass_(name.c_str(), &text);
  // The library hands over ownership of text, which must come from malloc because it is released
  // with free.
  if (text) {
    errMsg = text;
    std::free(text);
  }
  return static_cast<const vv::ClassRef*>(cls);
}

void Loader::ServicesInit(const std::string& params) {
  if (servicesInit_) servicesInit_(params.c_str());
}
void Loader::ServicesFinal() {
  if (servicesFinal_) servicesFinal_();
}
void Loader::SetServiceFactory(void* p) {
  if (setServiceFactory_) setServiceFactory_(p);
}
void Loader::SetAppHandle(uintptr_t handle) {
  if (setAppHandle_) setAppHandle_(handle);
}

}  // namespace vvhost
