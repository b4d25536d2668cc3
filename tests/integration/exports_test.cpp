// The exports through the real shared libraries, loaded as the client loads them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iterator>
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

// Gives back a reference to a library at scope end.
struct ScopeClose {
  // Must not be null, so the guard is made only after the handle has been checked.
  void* handle;
  ~ScopeClose() { dlclose(handle); }
};

// SetUp loads the test library but does not call ServicesInit, so each test decides when, and
// whether, the units register. What the units did is read from the host's side: their log lines,
// the class registry and the factory's counts.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Install();
    ASSERT_TRUE(loader_.Load(kTestUnits)) << loader_.Error();
    loader_.SetAppHandle(7);
  }

  // Folds both outcomes into one text, so a single comparison checks either: the class name when
  // found, such as TDummySecond, or "none: " followed by the library's error text.
  std::string ClassName(const std::string& name) {
    std::string err;
    const vv::ClassRef* cls = loader_.GetServiceClass(name, err);
    return cls ? cls->className : "none: " + err;
  }

  // Before anything registers there may be no class list at all, which counts as 0.
  int RegistryCount() {
    const auto& lists = host_.Factory().Lists().ClassLists();
    return lists.empty() ? 0 : lists.back()->Count();
  }

  // The units log one line as each procedure starts, so these texts give the order in which they
  // ran.
  std::vector<std::string> Told() { return host_.Debug().Texts(Debugger::Kind::kLog); }

  vvhost::Host host_;
  vvhost::Loader loader_{host_};
};

TEST(ProductLibrary, DefinesExactlyTheFiveExports) {
  const std::set<std::string> expected = {
      "GetServiceClass_50F165E61988", "ServicesFinal_50F165E61988", "ServicesInit_50F165E61988",
      "SetServiceFactory_50F165E61988", "SetAppHandle_50F165E61988"};
  // Comparing whole sets fails on an extra exported symbol as well as on a missing one.
  EXPECT_EQ(vvtest::DefinedDynamicSymbols(kProduct), expected);
}

TEST_F(ExportsTest, GetServiceClass_BeforeServicesInit_NamesTheServiceNotRegistered) {
  EXPECT_EQ(ClassName(vvtest::kDummySecond),
            std::string("none: ") + vvtest::kDummySecond + "服务不存在或尚未注册！");
}

TEST_F(ExportsTest, ServicesInit_RunsUnitsInOrderPastARaisingOneAndReplacesARepeatedName) {
  loader_.ServicesInit("SERVICEDLL=" + kTestUnits + ";");
  // Six units are in the table but five lines appear, since the unbuilt one has no procedures. The
  // raising unit logs before it throws, and the line after it shows that the exception did not end
  // the run.
  EXPECT_EQ(Told(), (std::vector<std::string>{"register first", "register second", "register raising",
                                              "register after raise", "register first again"}));
  // Four registrations succeed under three names: the last one reuses the first name and takes its
  // place, so the count is 3 and not 4.
  EXPECT_EQ(RegistryCount(), 3);
  EXPECT_EQ(ClassName(vvtest::kDummyFirst), "TDummyFirstAgain");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
  EXPECT_EQ(ClassName(vvtest::kDummyAfterRaise), "TDummyAfterRaise");

  // A repeated call must not add the same names again.
  loader_.ServicesInit("");
  EXPECT_EQ(RegistryCount(), 3);
}

TEST_F(ExportsTest, ServicesFinal_RunsLastToFirstAndLeavesNothingRegistered) {
  loader_.ServicesInit("");
  // Drops the lines logged while registering, so that only the unregister lines are compared.
  host_.Debug().ClearLines();
  loader_.ServicesFinal();
  // Four lines for six units: the last unit has no unregister procedure and the unbuilt one has
  // neither. The raising unit again does not keep the units before it in the table from being run.
  EXPECT_EQ(Told(), (std::vector<std::string>{"unregister after raise", "unregister raising",
                                              "unregister second", "unregister first"}));
  for (const char* name : {vvtest::kDummyFirst, vvtest::kDummySecond, vvtest::kDummyAfterRaise})
    EXPECT_EQ(ClassName(name), std::string("none: ") + name + "服务不存在或尚未注册！");
  // A second call with nothing left registered must leave the count at 0.
  loader_.ServicesFinal();
  EXPECT_EQ(RegistryCount(), 0);
}

TEST_F(ExportsTest, SetServiceFactory_ChangesNothing) {
  loader_.SetServiceFactory(nullptr);
  // This address points at no object, so using it as a factory would most likely crash; the class
  // found below shows that registration still goes through the host's own factory.
  loader_.SetServiceFactory(reinterpret_cast<void*>(0x1234));
  loader_.ServicesInit("");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
}

TEST_F(ExportsTest, CreatedInstances_AnswerTheirServiceInterface) {
  loader_.ServicesInit("");
  vv::ComPtr<vv::IInterface> obj;
  // The same value as the id of the dummy interface, which is private to the library's source and
  // so is repeated here.
  vv::Guid iid = "{11111111-0000-0000-0000-0000000000FF}"_guid;
  EXPECT_TRUE(host_.Factory().CreateService(vvtest::kDummySecond, iid, obj));
  EXPECT_TRUE(obj);
}

TEST_F(ExportsTest, ErrorText_OldValueFreedAndNewOneOwnedByTheCaller) {
  // A reference of the test's own, given back at the end, so that the loader's
  // unload still unloads.
  void* handle = dlopen(kTestUnits.c_str(), RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD loads nothing: it gives a handle, and one more reference, only if the library is
  // already in the process.
  ASSERT_NE(handle, nullptr);
  ScopeClose close{handle};
  auto getServiceClass = reinterpret_cast<VvGetServiceClassFn>(dlsym(handle, "GetServiceClass_50F165E61988"));
  ASSERT_NE(getServiceClass, nullptr);
  loader_.ServicesInit("");

  // Allocated with strdup because the library frees the text it is handed; a literal or a string's
  // buffer could not be freed.
  char* err = strdup("an old text the library must free");
  EXPECT_EQ(getServiceClass("{unknown}", &err), nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "{unknown}服务不存在或尚未注册！");

  // The error text from the call before goes in as the old value. Success leaves null in its
  // place, so the test has nothing to free at the end.
  EXPECT_NE(getServiceClass(vvtest::kDummySecond, &err), nullptr);
  EXPECT_EQ(err, nullptr);  // the empty text

  // A caller that does not want the text may pass no place for it.
  EXPECT_EQ(getServiceClass("{unknown}", nullptr), nullptr);
}

TEST_F(ExportsTest, UnloadThenLoadAgain_StartsFromFreshState) {
  loader_.ServicesInit("");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
  loader_.Unload();
  // Null here means that no reference was left and the image is really gone; otherwise the load
  // below would find the old variables still set.
  EXPECT_EQ(dlopen(kTestUnits.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
  // ServicesFinal was not called in this test, so it is the unload itself that removed the
  // classes.
  EXPECT_EQ(RegistryCount(), 0) << "the host kept classes of an unloaded library";

  ASSERT_TRUE(loader_.Load(kTestUnits)) << loader_.Error();
  // The library is loaded but its units have not run again, so the name is unknown until the next
  // ServicesInit.
  EXPECT_EQ(ClassName(vvtest::kDummySecond),
            std::string("none: ") + vvtest::kDummySecond + "服务不存在或尚未注册！");
  loader_.ServicesInit("");
  EXPECT_EQ(ClassName(vvtest::kDummySecond), "TDummySecond");
}

TEST_F(ExportsTest, GetServiceClass_NameInOtherLetterCase_IsComparedAsTheRegistryCompares) {
  loader_.ServicesInit("");
  std::string lower = vvtest::kDummyFirst;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ClassName(lower), "TDummyFirstAgain");
}

TEST_F(ExportsTest, Unload_ReleasesHeldServicesAndForgetsVariablesThatLieInTheLibrary) {
  loader_.ServicesInit("");
  vvhost::ServiceFactory& factory = host_.Factory();
  // The counts are taken after registration and compared as differences, so whatever the host
  // already holds does not matter.
  const size_t services = factory.ServiceCount();
  const size_t vars = factory.ServiceVarCount();
  const vv::Guid iid = "{11111111-0000-0000-0000-0000000000FF}"_guid;
  {
    // The test's own reference ends with this block, so that it does not outlive the library; the
    // factory's reference stays.
    vv::ComPtr<vv::IInterface> obj;
    ASSERT_TRUE(factory.CreateService(vvtest::kDummyAfterRaise, iid, obj));
  }
  // Creating this class adds its instance to the factory and registers one variable of the
  // library, hence one more of each.
  ASSERT_EQ(factory.ServiceCount(), services + 1);
  ASSERT_EQ(factory.ServiceVarCount(), vars + 1);

  loader_.Unload();
  EXPECT_EQ(factory.ServiceCount(), services);
  EXPECT_EQ(factory.ServiceVarCount(), vars);
  EXPECT_FALSE(factory.GetService(iid));
  factory.ClearServiceVars();  // a forgotten variable would be written inside the unloaded image
}

// The service units of the product in registration order, with their classes;
// a unit not built yet registers nothing.
struct ProductService {
  const char* name;
  const char* className;
  bool built;
};
// Row order matters: the test below compares it with the order of registration, so a new service
// has to be put at its place in the table.
constexpr ProductService kProductServices[] = {
    {"{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}", "TDKDJManager", true},
    {"{5F10B84F-FC93-4507-808B-EE152B65CB87}", "TReportFillModeManager", true},
    {"{50A00CBA-1FA9-492B-8909-C16CA2F00658}", "TDLBManager", true},
    {"{A2FFA8D3-1399-48B4-BE4B-E17E584261FB}", "TMenuManager", true},
    {"{D3DC1C9B-13A0-484F-BD08-D6810F23BD2C}", "TColumnSetManager", true},
    {"{B6A053DA-C682-4D17-BBC0-621E985E25E6}", "TOnlineHelpMgr", true},
    {"{847FD422-DE46-450E-AED2-368BF7E2837E}", "TCZYManager", true},
    {"{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}", "TDKDJCompanyManager", true},
};

TEST(ProductLibrary, LoadCallsNoHostServiceAndRegistersNothing) {
  vvhost::Host host;
  host.Install();
  vvhost::Loader loader(host);
  ASSERT_TRUE(loader.Load(kProduct)) << loader.Error();
  // Loading runs the library's static initialisers; a count of 0 shows that none of them asked the
  // host for its factory.
  EXPECT_EQ(host.FactoryRequests(), 0);
  EXPECT_TRUE(host.Factory().Lists().ClassLists().empty());
}

// Services not built yet register nothing; those built stand under their
// interface's name with their class, in table order.
TEST(ProductLibrary, ServicesInit_RegistersEachBuiltServiceInTableOrderOnceAndFinalRemovesThem) {
  vvhost::Host host;
  host.Install();
  vvhost::Loader loader(host);
  ASSERT_TRUE(loader.Load(kProduct)) << loader.Error();
  loader.ServicesInit("SERVICEDLL=" + kProduct + ";");
  const auto& lists = host.Factory().Lists().ClassLists();
  // Exactly one list makes lists[0] valid. The reference taken to it is used until the end of the
  // test, so the list must stay in place when ServicesFinal empties it.
  ASSERT_EQ(lists.size(), 1u);
  const vvhost::NamedClassList& registry = *lists[0];

  // Exactly the built services, in table order, each with its class.
  std::vector<std::string> expected, registered;
  for (const ProductService& s : kProductServices)
    if (s.built) expected.push_back(s.name);
  for (int i = 0; i < registry.Count(); ++i) registered.push_back(registry.Name(i));
  // Comparing the vectors checks order and number together, so a service registered twice would
  // fail as well.
  EXPECT_EQ(registered, expected);
  for (const ProductService& s : kProductServices) {
    if (!s.built) continue;
    std::string err;
    const vv::ClassRef* cls = loader.GetServiceClass(s.name, err);
    ASSERT_NE(cls, nullptr) << err;
    EXPECT_STREQ(cls->className, s.className);
  }

  const int count = registry.Count();
  loader.ServicesInit("");
  EXPECT_EQ(registry.Count(), count);

  loader.ServicesFinal();
  EXPECT_EQ(registry.Count(), 0);
  // Goes over every row, whether built or not, since after ServicesFinal the answer is the same
  // for both.
  for (const ProductService& s : kProductServices) {
    std::string err;
    EXPECT_EQ(loader.GetServiceClass(s.name, err), nullptr) << s.className;
    EXPECT_EQ(err, std::string(s.name) + "服务不存在或尚未注册！");
  }
}

// No host installed: the library, loaded afresh, finds no host record.
TEST(FreshProcess, WithoutTheHostRecord_LibraryLoadsAndAnswersNoClassWithAReason) {
  vvhost::Host host;  // not installed
  vvhost::Loader loader(host);
  ASSERT_TRUE(loader.Load(kTestUnits)) << loader.Error();
  loader.SetAppHandle(3);
  loader.ServicesInit("SERVICEDLL=" + kTestUnits + ";");
  std::string err;
  EXPECT_EQ(loader.GetServiceClass(vvtest::kDummyFirst, err), nullptr);
  // Only the presence of a reason is checked here, not its wording.
  EXPECT_FALSE(err.empty());
  loader.ServicesFinal();
  EXPECT_EQ(host.FactoryRequests(), 0);
}

}  // namespace
