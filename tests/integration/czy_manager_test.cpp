// The operator-information manager through the real service library, as the
// host's operator views reach it.
#include <gtest/gtest.h>

#include <string>

#include "frame/host/czy_mgr_intf.h"
#include "hostapp/database.h"
#include "hostapp/platform_manager.h"
#include "tests/common/temp_dir.h"
#include "tests/integration/loaded_library.h"

namespace {

// The name the manager is registered under; CreateService finds a class by this text, while the
// interface id passed beside it says what the object must answer.
constexpr const char* kCZYManagerName = "{847FD422-DE46-450E-AED2-368BF7E2837E}";

// The library over a database of its own and the sample platform: no home.
class CZYManagerLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    db_ = vvhost::Database::Open(dir_.File("data.db"), error);
    ASSERT_TRUE(db_) << error;
    ASSERT_TRUE(lib_.Start("", vvtest::LoadedLibrary::HomeKind::kNone, [this](vvhost::GlobalAccess& global) {
      global.db = db_;
      global.platform = vv::Make<vvhost::PlatformManager>();
      global.platform->SetPasswordIterations(1000);  // the home's setting, lowered for speed
    }));
  }

  vv::ComPtr<vv::ICZYManager> Create() { return lib_.NewService<vv::ICZYManager>(kCZYManagerName); }

  vvtest::TempDir dir_;
  vv::ComPtr<vvhost::Database> db_;
  vvtest::LoadedLibrary lib_;
};

TEST_F(CZYManagerLibraryTest, ServicesInit_RegistersTheManagerUnderItsInterface) {
  std::string err;
  const vv::ClassRef* cls = lib_.loader.GetServiceClass(kCZYManagerName, err);
  ASSERT_NE(cls, nullptr) << err;
  EXPECT_STREQ(cls->className, "TCZYManager");
}

TEST_F(CZYManagerLibraryTest, CreatedManager_SavesTheRecordAndChecksThePassword) {
  vv::ComPtr<vv::ICZYManager> m = Create();
  ASSERT_TRUE(m);
  m->SetXM("张三");
  m->SetSJ("13800138000");
  m->SetGW("会计");
  ASSERT_EQ(m->SaveUserInfo(), 0) << m->GetLastError()->GetErrorMsg();
  ASSERT_EQ(m->SavePassword("abcdefg1"), 0) << m->GetLastError()->GetErrorMsg();
  EXPECT_EQ(m->CheckPassword("abcdefg1"), 0);
  EXPECT_EQ(m->CheckPassword("abcdefg2"), -1);
  // The text belongs to the last failing call, so it is read before anything else is asked of the
  // manager.
  EXPECT_EQ(m->GetLastError()->GetErrorMsg(), "密码错误！");

  auto q = db_->NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT XM, GW, MM FROM CZYXXB"));
  // One row after both saves shows that SavePassword wrote into the record SaveUserInfo had made
  // instead of adding a second.
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->GetFields()->Get(0)->AsString(), "张三");
  // The post is stored as a code, not as the text that was set: 会计 goes in and 04 is in the
  // column.
  EXPECT_EQ(q->GetFields()->Get(1)->AsString(), "04");
  EXPECT_EQ(q->GetFields()->Get(2)->AsString(), m->GetMM());
}

}  // namespace
