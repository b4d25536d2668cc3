/*
 * Checks how the library reaches the host's service factory, keeps registered classes and
 * procedures, and saves the application handle. Tests built on FrameTest use the host of the
 * fixture. The plain ServiceFrame tests load and unload the frame themselves; those that need a
 * host record register it before the load and unregister it after the unload, and the record
 * outlives both steps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame/host/host_record.h"
#include "frame/service_frame.h"
#include "platform/platform.h"
#include "tests/common/frame_fixture.h"

namespace {

using vvtest::FrameTest;

// The tests compare only the addresses of these two, to see which registration a lookup answers.
const vv::ClassRef kAlpha{"TAlpha", nullptr, nullptr};
const vv::ClassRef kBeta{"TBeta", nullptr, nullptr};

TEST_F(FrameTest, GetServiceFactory_AsksTheHostRecordAtEveryUse) {
  EXPECT_TRUE(vv::ServiceFactoryAssigned());
  int before = host().FactoryRequests();
  vv::GetServiceFactory();
  vv::GetServiceFactory();
  EXPECT_EQ(host().FactoryRequests(), before + 2);
}

TEST_F(FrameTest, Registry_IsMadeOnceAndHoldsOneEntryPerName) {
  vv::RegisterServiceClass("{A}", &kAlpha);
  // The second registration of a name replaces the first and the empty name is ignored, so one
  // entry remains and it leads to kBeta.
  vv::RegisterServiceClass("{A}", &kBeta);
  vv::RegisterServiceClass("", &kAlpha);
  ASSERT_EQ(host().Factory().Lists().ClassLists().size(), 1u);
  EXPECT_EQ(host().Factory().Lists().ClassListSizes(), std::vector<int>{389});
  const vvhost::NamedClassList& list = *host().Factory().Lists().ClassLists()[0];
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Name(0), "{A}");

  std::string err;
  EXPECT_EQ(vv::FindServiceClass("{A}", err), &kBeta);
  EXPECT_EQ(err, "");
  vv::UnRegisterServiceClass("{A}");
  vv::UnRegisterServiceClass("{never registered}");
  EXPECT_EQ(vv::FindServiceClass("{A}", err), nullptr);
  EXPECT_EQ(err, "{A}服务不存在或尚未注册！");
}

// Global because the lists take plain function pointers, which cannot carry state; each test
// therefore resets the counters it uses.
int g_calls = 0;
void CountCall() { ++g_calls; }

TEST_F(FrameTest, ProcedureLists_SkipEmptyAndRepeatedProcedures) {
  g_calls = 0;
  vv::AddServiceInitProc(nullptr);
  vv::AddServiceInitProc(&CountCall);
  vv::AddServiceInitProc(&CountCall);
  vv::RunServiceInitProcs();
  EXPECT_EQ(g_calls, 1);
  vv::AddServiceFinalProc(&CountCall);
  vv::AddServiceFinalProc(&CountCall);
  vv::RunServiceFinalProcs();
  // One call came from the init list and one from the final list: repeats are dropped within a
  // list, not across the two.
  EXPECT_EQ(g_calls, 2);
}

int g_lateCalls = 0;
void LateProc() { ++g_lateCalls; }
void AddsLateProc() {
  ++g_calls;
  vv::AddServiceInitProc(&LateProc);
}

TEST_F(FrameTest, RunServiceInitProcs_TakesTheCountOnce_AProcedureAddedMeanwhileRunsNextTime) {
  g_calls = 0;
  g_lateCalls = 0;
  vv::AddServiceInitProc(&AddsLateProc);
  vv::RunServiceInitProcs();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_lateCalls, 0);
  // The first run began with one procedure, so LateProc, added during it, had to wait. Now both
  // run, and the repeated attempt to add LateProc changes nothing, which leaves its count at 1.
  vv::RunServiceInitProcs();
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(g_lateCalls, 1);
}

TEST(ServiceFrame, SetAppHandle_UnloadPutsBackTheHandleOfTheFirstOfTwoCalls) {
  vv::FrameLoad(nullptr, 0);
  vv::Application().handle = 0;
  vv::SetAppHandle(0xA);
  vv::SetAppHandle(0xB);
  EXPECT_EQ(vv::Application().handle, 0xBu);
  // The saved handle is the one in place before the second call, 0xA, and not the 0 from before
  // the first.
  EXPECT_EQ(vv::SavedAppHandle(), 0xAu);
  vv::FrameUnload();
  EXPECT_EQ(vv::Application().handle, 0xAu);
}

void FactoryIntoNothing(void** factory) { *factory = nullptr; }

TEST(ServiceFrame, HostRecord_IsCheckedBeforeTheLibraryCallsThroughIt) {
  struct Case {
    const char* what;
    VvHostRecord record;
  };
  // Each record has one bad field and is otherwise filled in properly, so a refusal can be traced
  // to that field.
  const Case cases[] = {
      {"a size too small", {4, VV_HOST_RECORD_VERSION, &FactoryIntoNothing, nullptr}},
      {"another version", {sizeof(VvHostRecord), 99, &FactoryIntoNothing, nullptr}},
      {"no factory procedure", {sizeof(VvHostRecord), VV_HOST_RECORD_VERSION, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(vvp_register_class(VV_HOST_CLASS_NAME, &c.record));
    vv::FrameLoad(nullptr, 0);
    EXPECT_FALSE(vv::ServiceFactoryAssigned()) << c.what;
    std::string err;
    // With a refused record the lookup reports its failure through null and a message, while
    // GetServiceFactory raises.
    EXPECT_EQ(vv::FindServiceClass("{A}", err), nullptr) << c.what;
    EXPECT_EQ(err, vv::kNoServiceRegistryMessage) << c.what;
    EXPECT_THROW(vv::GetServiceFactory(), vv::Exception) << c.what;
    vv::FrameUnload();
    vvp_unregister_class(VV_HOST_CLASS_NAME);
  }
}

TEST(ServiceFrame, HostAnsweringNoFactory_Raises) {
  VvHostRecord record{sizeof(VvHostRecord), VV_HOST_RECORD_VERSION, &FactoryIntoNothing, nullptr};
  ASSERT_TRUE(vvp_register_class(VV_HOST_CLASS_NAME, &record));
  vv::FrameLoad(nullptr, 0);
  // The record itself is valid, so the factory counts as assigned; the null answer shows only when
  // the factory is requested.
  EXPECT_TRUE(vv::ServiceFactoryAssigned());
  EXPECT_THROW(vv::GetServiceFactory(), vv::Exception);
  std::string err;
  EXPECT_EQ(vv::FindServiceClass("{A}", err), nullptr);
  EXPECT_FALSE(err.empty());
  vv::FrameUnload();
  vvp_unregister_class(VV_HOST_CLASS_NAME);
}

}  // namespace
