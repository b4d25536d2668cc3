// The service library as the client has it: a host over a home, the host's
// record installed, the real libvevuzodi.so loaded through the host's loader, its
// application handle set and its services started with the library's own path.
// Stop (and the destructor) stops the services and unloads the library before
// the home goes; whatever was made from the library must be released first.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "frame/com.h"
#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"

namespace vvtest {

inline const std::string kLibraryPath = VV_LIBRARY_PATH;

class LoadedLibrary {
 public:
  // What the home is to the host: the sample home (the bureau's answers, the
  // sample agent and its data), the home alone, or none (the test gives the host
  // what it needs).
  enum class HomeKind { kStandalone, kAttached, kNone };

  LoadedLibrary() = default;
  ~LoadedLibrary() { Stop(); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Opens the home in dir (unless kNone) and attaches it, lets prepare set up the
  // host, installs the host's record, loads the library and starts its services.
  // False after a test failure that says why.
  bool Start(const std::string& dir, HomeKind kind,
             const std::function<void(vvhost::GlobalAccess&)>& prepare = nullptr) {
    std::string error;
    if (kind != HomeKind::kNone) {
      home = vvhost::Home::Open(dir, error);
      EXPECT_TRUE(home) << error;
      if (!home) return false;
      if (kind == HomeKind::kAttached) {
        home->Attach(host.Global());
      } else if (!home->AttachStandalone(host.Global(), error)) {
        ADD_FAILURE() << error;
        return false;
      }
    }
    if (prepare) prepare(host.Global());
    host.Install();
    if (!loader.Load(kLibraryPath)) {
      ADD_FAILURE() << loader.Error();
      return false;
    }
    loader.SetAppHandle(1);
    loader.ServicesInit("SERVICEDLL=" + kLibraryPath + ";");
    return true;
  }

  // The services stopped and the library unloaded; nothing when it is not loaded.
  void Stop() {
    if (!loader.Loaded()) return;
    loader.ServicesFinal();
    loader.Unload();
  }

  // A new service made by the host's factory under name, as the interface I;
  // none after a test failure.
  template <class I>
  vv::ComPtr<I> NewService(const std::string& name = I::kIID.ToString()) {
    vv::ComPtr<vv::IInterface> obj;
    EXPECT_TRUE(host.Factory().CreateService(name, I::kIID, obj)) << name;
    return obj ? obj.template As<I>() : nullptr;
  }

  vvhost::Host host;
  vvhost::Loader loader{host};
  std::unique_ptr<vvhost::Home> home;
};

}  // namespace vvtest
