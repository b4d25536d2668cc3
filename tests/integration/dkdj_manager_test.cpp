// The withholding-agent manager through the real service library, as the client
// finds and creates it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/host/dkdj_mgr_intf.h"
#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "tests/common/faulty_vfs.h"
#include "tests/common/temp_dir.h"

namespace {

const std::string kProduct = VV_LIBRARY_PATH;
const std::string kService = "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}";

// A home with one current company, the library loaded over it and its services
// registered. Every database and settings file of the home goes through the
// faulty VFS, disarmed until a test arms it.
class ProductDKDJManager : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    home_ = vvhost::Home::Open(dir_.Path().string(), error);
    ASSERT_TRUE(home_) << error;
    home_->Attach(host_.Global());
    host_.Global().InstallTaxItemManagers();
    auto company = host_.Global().kjywrManager->AddCompany(1, "A001", "甲公司");
    host_.Global().SetCurrentKjywrInfo(company.get());
    host_.Install();
    ASSERT_TRUE(loader_.Load(kProduct)) << loader_.Error();
    loader_.SetAppHandle(1);
    loader_.ServicesInit("SERVICEDLL=" + kProduct + ";");
  }
  void TearDown() override {
    loader_.ServicesFinal();
    loader_.Unload();
  }

  vv::ComPtr<vv::IDKDJManager> NewManager() {
    vv::ComPtr<vv::IInterface> obj;
    EXPECT_TRUE(host_.Factory().CreateService(kService, vv::IDKDJManager::kIID, obj));
    return obj.As<vv::IDKDJManager>();
  }

  vvtest::FaultyVfsScope faults_;
  vvtest::TempDir dir_;
  vvhost::Host host_;
  vvhost::Loader loader_{host_};
  std::unique_ptr<vvhost::Home> home_;
};

TEST_F(ProductDKDJManager, RegisteredFirstCreatedByTheFactoryAndPreparesTheSubApplication) {
  const auto& lists = host_.Factory().Lists().ClassLists();
  ASSERT_FALSE(lists.empty());
  ASSERT_GE(lists.back()->Count(), 1);
  EXPECT_EQ(lists.back()->Name(0), kService);
  std::string error;
  const vv::ClassRef* cls = loader_.GetServiceClass(kService, error);
  ASSERT_NE(cls, nullptr) << error;
  EXPECT_STREQ(cls->className, "TDKDJManager");

  vv::ComPtr<vv::IDKDJManager> manager = NewManager();
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->InitSubApp("", nullptr), 0) << manager->GetErrorInfo()->GetErrorMsg();
  EXPECT_EQ(host_.Global().sbInfo->Count("Init"), 1);
  EXPECT_EQ(manager->FreeDLLProc(), 0);
}

TEST_F(ProductDKDJManager, SetPageSize_AValueTheSettingsStoreDoesNotKeepReachesTheCallerWithItsReason) {
  vv::ComPtr<vv::IDKDJManager> manager = NewManager();
  ASSERT_TRUE(manager);
  struct Case {
    const char* name;
    int value;
    int failingWrite;  // the settings store's n-th write fails; 0: none
    int code;
    int pageSize;  // answered afterwards
  } cases[] = {
      {"stored", 30, 0, 0, 30},
      {"the store refuses the write: the old value stands", 50, 1, 1000001, 30},
      {"stored again", 40, 0, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vvtest::FaultyVfs::Get().Arm(c.failingWrite, SQLITE_IOERR);
    manager->SetPageSize(c.value);
    const bool fired = vvtest::FaultyVfs::Get().Fired();
    vvtest::FaultyVfs::Get().Disarm();
    EXPECT_EQ(fired, c.failingWrite != 0);
    EXPECT_EQ(manager->GetErrorInfo()->GetErrorCode(), c.code);
    if (c.code != 0) {
      EXPECT_EQ(manager->GetErrorInfo()->GetErrorMsg().rfind(
                    "[TDKDJManager.SetPageSize]cannot keep the user setting SysConfig/PageSize: ", 0),
                0u)
          << manager->GetErrorInfo()->GetErrorMsg();
    }
    EXPECT_EQ(manager->GetPageSize(), c.pageSize);
    EXPECT_EQ(host_.Global().settings->User().ReadString("SysConfig", "PageSize", ""), std::to_string(c.pageSize));
  }
}

}  // namespace
