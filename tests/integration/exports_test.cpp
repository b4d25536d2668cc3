// The exports through the real shared libraries, loaded as the client loads them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "tests/integration/elf_symbols.h"
#include "tests/integration/lib/dummy_units.h"

namespace {

using vvhost::Debugger;

const std::string kProduct = VV_LIBRARY_PATH;
const std::string kTestUnits = VV_TESTUNITS_LIBRARY_PATH;

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Install();
    ASSERT_TRUE(loader_.Load(kTestUnits)) << loader_.Error();
    loader_.SetAppHandle(7);
  }

  std::string ClassName(const std::string& name) {
    std::string err;
    const vv::ClassRef* cls = loader_.GetServiceClass(name, err);
    return cls ? cls->className : "none: " + err;
  }

  int RegistryCount() {
    const auto& lists = host_.Factory().Lists().ClassLists();
    return lists.empty() ? 0 : lists.back()->Count();
  }

  std::vector<std::string> Told() { return host_.Debug().Texts(Debugger::Kind::kLog); }

  vvhost::Host host_;
  vvhost::Loader loader_{host_};
};

TEST(ProductLibrary, DefinesExactlyTheFiveExports) {
  const std::set<std::string> expected = {
      "GetServiceClass_50F165E61988", "ServicesFinal_50F165E61988", "ServicesInit_50F165E61988",
      "SetServiceFactory_50F165E61988", "SetAppHandle_50F165E61988"};
  EXPECT_EQ(vvtest::DefinedDynamicSymbols(kProduct), expected);
}

TEST_F(ExportsTest, GetServiceClass_BeforeServicesInit_NamesTheServiceNotRegistered) {
  EXPECT_EQ(ClassName(vvtest::kDummySecond),
            std::string("none: ") + vvtest::kDummySecond + "服务不存在或尚未注册！");
}

TEST_F(ExportsTest, ServicesInit_RunsUnitsInOrderPastARaisingOneAndReplacesARepeatedName) {
  loader_.ServicesInit("SERVICEDLL=" + kTestUnits + ";");
  EXPECT_EQ(Told(), (std::vector<std::string>{"register first", "register second", "register raising",
                                              "register after raise", "register first again"}));
  EXPECT_EQ(RegistryCount(), 3);
  EXPECT_EQ(ClassName(vvtest::kDummyFirst), "TDummyFirstAgain");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
  EXPECT_EQ(ClassName(vvtest::kDummyAfterRaise), "TDummyAfterRaise");

  loader_.ServicesInit("");
  EXPECT_EQ(RegistryCount(), 3);
}

TEST_F(ExportsTest, ServicesFinal_RunsLastToFirstAndLeavesNothingRegistered) {
  loader_.ServicesInit("");
  host_.Debug().ClearLines();
  loader_.ServicesFinal();
  EXPECT_EQ(Told(), (std::vector<std::string>{"unregister after raise", "unregister raising",
                                              "unregister second", "unregister first"}));
  for (const char* name : {vvtest::kDummyFirst, vvtest::kDummySecond, vvtest::kDummyAfterRaise})
    EXPECT_EQ(ClassName(name), std::string("none: ") + name + "服务不存在或尚未注册！");
  loader_.ServicesFinal();
  EXPECT_EQ(RegistryCount(), 0);
}

TEST_F(ExportsTest, SetServiceFactory_ChangesNothing) {
  loader_.SetServiceFactory(nullptr);
  loader_.SetServiceFactory(reinterpret_cast<void*>(0x1234));
  loader_.ServicesInit("");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
}

TEST_F(ExportsTest, CreatedInstances_AnswerTheirServiceInterface) {
  loader_.ServicesInit("");
  vv::ComPtr<vv::IInterface> obj;
  vv::Guid iid = "{11111111-0000-0000-0000-0000000000FF}"_guid;
  EXPECT_TRUE(host_.Factory().CreateService(vvtest::kDummySecond, iid, obj));
  EXPECT_TRUE(obj);
}

TEST_F(ExportsTest, ErrorText_OldValueFreedAndNewOneOwnedByTheCaller) {
  auto getServiceClass = reinterpret_cast<VvGetServiceClassFn>(
      dlsym(dlopen(kTestUnits.c_str(), RTLD_NOW | RTLD_NOLOAD), "GetServiceClass_50F165E61988"));
  ASSERT_NE(getServiceClass, nullptr);
  loader_.ServicesInit("");

  char* err = strdup("an old text the library must free");
  EXPECT_EQ(getServiceClass("{unknown}", &err), nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "{unknown}服务不存在或尚未注册！");

  EXPECT_NE(getServiceClass(vvtest::kDummySecond, &err), nullptr);
  EXPECT_EQ(err, nullptr);  // the empty text

  EXPECT_EQ(getServiceClass("{unknown}", nullptr), nullptr);
  dlclose(dlopen(kTestUnits.c_str(), RTLD_NOW | RTLD_NOLOAD));  // the extra reference taken above
}

TEST_F(ExportsTest, UnloadThenLoadAgain_StartsFromFreshState) {
  loader_.ServicesInit("");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
  loader_.Unload();
  EXPECT_EQ(dlopen(kTestUnits.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
  EXPECT_EQ(RegistryCount(), 0) << "the host kept classes of an unloaded library";

  ASSERT_TRUE(loader_.Load(kTestUnits)) << loader_.Error();
  EXPECT_EQ(ClassName(vvtest::kDummySecond),
            std::string("none: ") + vvtest::kDummySecond + "服务不存在或尚未注册！");
  loader_.ServicesInit("");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
}

// Each test runs in a process of its own: here the host record was never registered.
TEST(FreshProcess, WithoutTheHostRecord_LibraryLoadsAndAnswersNoClassWithAReason) {
  vvhost::Host host;  // not installed
  vvhost::Loader loader(host);
  ASSERT_TRUE(loader.Load(kTestUnits)) << loader.Error();
  loader.SetAppHandle(3);
  loader.ServicesInit("SERVICEDLL=" + kTestUnits + ";");
  std::string err;
  EXPECT_EQ(loader.GetServiceClass(vvtest::kDummyFirst, err), nullptr);
  EXPECT_FALSE(err.empty());
  loader.ServicesFinal();
  EXPECT_EQ(host.FactoryRequests(), 0);
}

}  // namespace
