// The withholding-agent manager through the real service library, as the client
// finds and creates it.
#include <gtest/gtest.h>

#include <string>

#include "frame/host/dkdj_mgr_intf.h"
#include "tests/common/faulty_vfs.h"
#include "tests/common/temp_dir.h"
#include "tests/integration/loaded_library.h"

namespace {

const std::string kService = "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}";

// A home with one current company, the library loaded over it and its services
// registered. Every database and settings file of the home goes through the
// faulty VFS, disarmed until a test arms it.
class ProductDKDJManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.Start(dir_.Path().string(), vvtest::LoadedLibrary::HomeKind::kAttached,
                           [](vvhost::GlobalAccess& global) {
                             global.InstallTaxItemManagers();
                             auto company = global.kjywrManager->AddCompany(1, "A001", "甲公司");
                             global.SetCurrentKjywrInfo(company.get());
                           }));
  }

  vv::ComPtr<vv::IDKDJManager> NewManager() { return lib_.NewService<vv::IDKDJManager>(kService); }

  vvtest::FaultyVfsScope faults_;
  vvtest::TempDir dir_;
  vvtest::LoadedLibrary lib_;
};

TEST_F(ProductDKDJManager, RegisteredFirstCreatedByTheFactoryAndPreparesTheSubApplication) {
  const auto& lists = lib_.host.Factory().Lists().ClassLists();
  ASSERT_FALSE(lists.empty());
  ASSERT_GE(lists.back()->Count(), 1);
  EXPECT_EQ(lists.back()->Name(0), kService);
  std::string error;
  const vv::ClassRef* cls = lib_.loader.GetServiceClass(kService, error);
  ASSERT_NE(cls, nullptr) << error;
  EXPECT_STREQ(cls->className, "TDKDJManager");

  vv::ComPtr<vv::IDKDJManager> manager = NewManager();
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->InitSubApp("", nullptr), 0) << manager->GetErrorInfo()->GetErrorMsg();
  EXPECT_EQ(lib_.host.Global().sbInfo->Count("Init"), 1);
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
    EXPECT_EQ(lib_.host.Global().settings->User().ReadString("SysConfig", "PageSize", ""), std::to_string(c.pageSize));
  }
}

}  // namespace
