// A client that keeps the product library loaded for its whole life and makes and
// ends hosts around it, one after another: each host's services are the ones the
// library reaches, never those of a host that has ended.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/host/czy_mgr_intf.h"
#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "tests/common/temp_dir.h"

namespace {

const std::string kProduct = VV_LIBRARY_PATH;
constexpr const char* kCZYManagerName = "{847FD422-DE46-450E-AED2-368BF7E2837E}";

// The operator's name stored in the database of home, "" when there is none.
std::string StoredOperatorName(vvhost::Home& home) {
  vv::ComPtr<vv::IDBQuery> q = home.Db()->NewQuery(nullptr);
  if (!q->OpenSQL("SELECT XM FROM CZYXXB") || q->Eof()) return "";
  return q->GetFields()->Get(0)->AsString();
}

TEST(LongLivedClient, ThreeHostsOneAfterAnotherOnOneLoad_EachReachesItsOwnServices) {
  // The client's own hold, taken once the first host is there to be found at load,
  // keeps the image mapped while each host's loader loads and unloads it.
  void* client = nullptr;
  for (const char* name : {"张一", "李二", "王三"}) {
    SCOPED_TRACE(name);
    vvtest::TempDir dir;
    std::string error;
    std::unique_ptr<vvhost::Home> home = vvhost::Home::Open(dir.Path().string(), error);
    ASSERT_TRUE(home) << error;
    auto host = std::make_unique<vvhost::Host>();
    home->Attach(host->Global());
    host->Install();
    auto loader = std::make_unique<vvhost::Loader>(*host);
    ASSERT_TRUE(loader->Load(kProduct)) << loader->Error();
    if (!client) client = dlopen(kProduct.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(client, nullptr) << dlerror();
    loader->SetAppHandle(1);
    loader->ServicesInit("SERVICEDLL=" + kProduct + ";");
    {
      vv::ComPtr<vv::IInterface> obj;
      ASSERT_TRUE(host->Factory().CreateService(kCZYManagerName, vv::ICZYManager::kIID, obj));
      vv::ComPtr<vv::ICZYManager> czy = vv::QueryAs<vv::ICZYManager>(obj.get());
      ASSERT_TRUE(czy);
      // The operator manager reaches the database through the global-access
      // accessor: this host's, whatever an ended host left behind.
      czy->SetXM(name);
      czy->SetSJ("13800138000");
      czy->SetGW("会计");
      ASSERT_EQ(czy->SaveUserInfo(), 0) << czy->GetLastError()->GetErrorMsg();
    }
    EXPECT_EQ(StoredOperatorName(*home), name);
    loader->ServicesFinal();
    loader.reset();
    void* probe = dlopen(kProduct.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(probe, nullptr) << "the client's hold was lost";
    if (probe) dlclose(probe);
    host.reset();
  }
  if (client) dlclose(client);
}

}  // namespace
