// The withholding-agent manager through the real service library, as the client
// finds and creates it.
#include <gtest/gtest.h>

#include <string>

#include "frame/host/dkdj_mgr_intf.h"
#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "tests/common/temp_dir.h"

namespace {

const std::string kProduct = VV_LIBRARY_PATH;
const std::string kService = "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}";

// Home and host are made ready first, with one company added and set as current, then the library
// is loaded and its services registered. Only after that can the manager be created and asked to
// prepare the sub-application.
TEST(ProductDKDJManager, RegisteredFirstCreatedByTheFactoryAndPreparesTheSubApplication) {
  vvtest::TempDir dir;
  vvhost::Host host;
  std::string error;
  auto home = vvhost::Home::Open(dir.Path().string(), error);
  ASSERT_TRUE(home) << error;
  home->Attach(host.Global());
  host.Global().InstallTaxItemManagers();
  auto company = host.Global().kjywrManager->AddCompany(1, "A001", "甲公司");
  host.Global().SetCurrentKjywrInfo(company.get());
  host.Install();

  vvhost::Loader loader(host);
  ASSERT_TRUE(loader.Load(kProduct)) << loader.Error();
  loader.SetAppHandle(1);
  loader.ServicesInit("SERVICEDLL=" + kProduct + ";");

  const auto& lists = host.Factory().Lists().ClassLists();
  // back() on an empty vector is undefined, so this has to stop the test before the next line.
  ASSERT_FALSE(lists.empty());
  ASSERT_GE(lists.back()->Count(), 1);
  // Position 0 means that this service was registered before the library's other services.
  EXPECT_EQ(lists.back()->Name(0), kService);
  const vv::ClassRef* cls = loader.GetServiceClass(kService, error);
  ASSERT_NE(cls, nullptr) << error;
  EXPECT_STREQ(cls->className, "TDKDJManager");

  {
    // Both references end with this block, before ServicesFinal and Unload; releasing them later
    // would run code of a library no longer loaded.
    vv::ComPtr<vv::IInterface> obj;
    ASSERT_TRUE(host.Factory().CreateService(kService, vv::IDKDJManager::kIID, obj));
    vv::ComPtr<vv::IDKDJManager> manager = obj.As<vv::IDKDJManager>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->InitSubApp("", nullptr), 0) << manager->GetErrorInfo()->GetErrorMsg();
    // The preparation went through to the host's own object, and did so exactly once.
    EXPECT_EQ(host.Global().sbInfo->Count("Init"), 1);
    EXPECT_EQ(manager->FreeDLLProc(), 0);
  }
  loader.ServicesFinal();
  loader.Unload();
}

}  // namespace
