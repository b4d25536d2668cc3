// The product library unloads for real after it has converted GBK text: nothing of
// its own keeps the image mapped, and the next host loads a fresh library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "frame/host/czy_mgr_intf.h"
#include "hostapp/database.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "hostapp/platform_manager.h"
#include "tests/common/temp_dir.h"
#include "tests/integration/elf_symbols.h"

namespace {

const std::string kProduct = VV_LIBRARY_PATH;
constexpr const char* kCZYManagerName = "{847FD422-DE46-450E-AED2-368BF7E2837E}";

// One host over a database of its own, with the product loaded and initialised.
struct LoadedHost {
  explicit LoadedHost(const std::string& dbPath) {
    std::string error;
    db = vvhost::Database::Open(dbPath, error);
    EXPECT_TRUE(db) << error;
    host.Global().db = db;
    host.Global().platform = vv::Make<vvhost::PlatformManager>();
    host.Install();
    loaded = loader.Load(kProduct);
    EXPECT_TRUE(loaded) << loader.Error();
  }

  vv::ComPtr<vvhost::Database> db;
  vvhost::Host host;
  vvhost::Loader loader{host};
  bool loaded = false;
};

// glibc keeps a library mapped after dlclose while it has thread-local objects
// with destructors: the library has no thread-local storage at all.
TEST(ProductUnload, TheLibraryHoldsNoThreadLocalStorage) {
  EXPECT_FALSE(vvtest::HasThreadLocalStorage(kProduct));
  EXPECT_EQ(vvtest::DynamicSymbols(kProduct, false).count("__cxa_thread_atexit_impl"), 0u);
}

TEST(ProductUnload, AfterAGbkConversion_TheImageGoesAndASecondHostLoadsAFreshLibrary) {
  vvtest::TempDir dir;
  {
    LoadedHost first(dir.File("first.db"));
    ASSERT_TRUE(first.loaded);
    first.loader.SetAppHandle(1);
    first.loader.ServicesInit("SERVICEDLL=" + kProduct + ";");
    {
      vv::ComPtr<vv::IInterface> obj;
      ASSERT_TRUE(first.host.Factory().CreateService(kCZYManagerName, vv::ICZYManager::kIID, obj));
      vv::ComPtr<vv::ICZYManager> czy = vv::QueryAs<vv::ICZYManager>(obj.get());
      ASSERT_TRUE(czy);
      // The name's byte length and the password's bytes are both measured in GBK.
      czy->SetXM("张三");
      czy->SetSJ("13800138000");
      czy->SetGW("会计");
      ASSERT_EQ(czy->SaveUserInfo(), 0) << czy->GetLastError()->GetErrorMsg();
      ASSERT_EQ(czy->SavePassword("密码abc12"), 0) << czy->GetLastError()->GetErrorMsg();
    }
    first.loader.ServicesFinal();
    first.loader.Unload();
    EXPECT_EQ(dlopen(kProduct.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
  }

  LoadedHost second(dir.File("second.db"));
  ASSERT_TRUE(second.loaded);
  // Fresh state: the load asked this host for nothing, nothing is registered until
  // this host's ServicesInit, and then in this host's registry.
  EXPECT_EQ(second.host.FactoryRequests(), 0);
  std::string err;
  EXPECT_EQ(second.loader.GetServiceClass(kCZYManagerName, err), nullptr);
  EXPECT_EQ(err, std::string(kCZYManagerName) + "服务不存在或尚未注册！");
  second.loader.ServicesInit("SERVICEDLL=" + kProduct + ";");
  ASSERT_EQ(second.host.Factory().Lists().ClassLists().size(), 1u);
  const vv::ClassRef* cls = second.loader.GetServiceClass(kCZYManagerName, err);
  ASSERT_NE(cls, nullptr) << err;
  EXPECT_STREQ(cls->className, "TCZYManager");
  second.loader.ServicesFinal();
}

}  // namespace
