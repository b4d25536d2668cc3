/*
 * Tests that the application manager's operations answer 0 and write one enter and one leave line
 * under their names, that its flag starts true, and that it is a business object. The fixture
 * supplies the host whose debugger collects those lines; the last test does without it.
 */
#include <gtest/gtest.h>

#include "frame/app_manager.h"
#include "tests/common/frame_fixture.h"

namespace {

using vvhost::Debugger;
using AppManagerTest = vvtest::FrameTest;

TEST_F(AppManagerTest, Operations_AnswerZeroUnderTheirQualifiedNames) {
  vv::ComPtr<vv::IAppManager> manager = vv::Make<vv::TAppManager>();
  ASSERT_TRUE(manager->GetErrorInfo());
  struct Case {
    const char* name;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"TAppManager.InitSubApp", [&] { return manager->InitSubApp("A=1;", nullptr); }},
      {"TAppManager.ShowFrmView", [&] { return manager->ShowFrmView(0, nullptr); }},
      {"TAppManager.FreeDLLProc", [&] { return manager->FreeDLLProc(); }},
  };
  for (const Case& c : cases) {
    // Each comparison expects exactly one name, so lines from construction or an earlier row must
    // go first.
    debugger().ClearLines();
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter), std::vector<std::string>{c.name});
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kLeave), std::vector<std::string>{c.name});
  }
}

TEST_F(AppManagerTest, AppFlag_IsTrueUntilSetFalse) {
  vv::ComPtr<vv::IAppManager> manager = vv::Make<vv::TAppManager>();
  EXPECT_TRUE(manager->GetAppFlag());
  manager->SetAppFlag(false);
  EXPECT_FALSE(manager->GetAppFlag());
}

TEST_F(AppManagerTest, Manager_IsABusinessObjectWithItsOwnCount) {
  vv::ComPtr<vv::IAppManager> manager = vv::Make<vv::TAppManager>();
  vv::ComPtr<vv::IBusinessObject> object = manager.As<vv::IBusinessObject>();
  ASSERT_TRUE(object);
  // One reference is held by manager and one by object, both on the same count.
  EXPECT_EQ(object->GetRefCount(), 2);
  EXPECT_EQ(object->GetPropCount(), 0);
}

// Without the host's error-record procedure the manager cannot be built.
TEST(AppManagerNoHost, ConstructionRaisesWithoutAFactory) {
  EXPECT_THROW(vv::Make<vv::TAppManager>(), vv::Exception);
}

}  // namespace
