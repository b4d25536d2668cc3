// The product library's whole life as the client drives it: every registered
// service created and held by the factory (accessors cache them in the library),
// then unloaded for real and loaded again from fresh state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/host/dkdj_mgr_intf.h"
#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "tests/common/temp_dir.h"

namespace {

const std::string kProduct = VV_LIBRARY_PATH;

std::vector<std::string> RegisteredNames(vvhost::Host& host) {
  std::vector<std::string> names;
  const auto& lists = host.Factory().Lists().ClassLists();
  if (lists.empty()) return names;
  for (int i = 0; i < lists.back()->Count(); ++i) names.push_back(lists.back()->Name(i));
  return names;
}

TEST(ProductLifecycle, ServicesHeldByTheFactoryAreReleasedBeforeAnUnloadThatReallyUnloads) {
  vvtest::TempDir dir;
  vvhost::Host host;
  std::string error;
  auto home = vvhost::Home::Open(dir.Path().string(), error);
  ASSERT_TRUE(home) << error;
  home->Attach(host.Global());
  host.Install();

  vvhost::Loader loader(host);
  std::vector<std::string> names;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(loader.Load(kProduct)) << loader.Error();
    loader.SetAppHandle(1);
    loader.ServicesInit("SERVICEDLL=" + kProduct + ";");
    names = RegisteredNames(host);
    ASSERT_FALSE(names.empty()) << "round " << round;
    for (const std::string& name : names) {
      vv::Guid iid;
      ASSERT_TRUE(vv::TryParseGuid(name, iid)) << name;
      vv::ComPtr<vv::IInterface> obj;
      ASSERT_TRUE(host.Factory().CreateService(name, iid, obj)) << name;
      host.Factory().AddService(iid, obj.get());
    }
    // The library's own accessor caches the manager and registers its variable.
    vv::ComPtr<vv::IInterface> held = host.Factory().GetService(vv::IDKDJManager::kIID);
    ASSERT_TRUE(held);
    held.Reset();

    EXPECT_GT(host.Factory().ServiceVarCount(), 0u) << "the library's accessors registered no variable";
    loader.ServicesFinal();
    EXPECT_TRUE(RegisteredNames(host).empty()) << "round " << round;
    loader.Unload();
    for (const std::string& name : names) {
      vv::Guid iid;
      vv::TryParseGuid(name, iid);
      EXPECT_FALSE(host.Factory().GetService(iid)) << name << " outlived the library";
    }
    EXPECT_EQ(host.Factory().ServiceVarCount(), 0u) << "variables of the library outlived it";
    host.Factory().ClearServiceVars();
    EXPECT_EQ(dlopen(kProduct.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
  }
}

}  // namespace
