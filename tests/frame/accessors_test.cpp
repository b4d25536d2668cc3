/*
 * Exercises the library's service accessors, such as vv::GlobalAccess and vv::DKDJManager, against
 * a test host whose factory counts its calls. An accessor answers from a cached variable; when
 * that is empty it takes the service the factory holds, or has one created under a GUID name, and
 * registers the variable with the factory so that the host can clear it. Two case tables split the
 * accessors by how they fail: one group answers none and logs a line, the other raises. The
 * fixture's factory, global access and debugger carry the state, so several tests note a counter
 * first and compare it after the call. Thin getters that forward to the services are checked at
 * the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "frame/accessors.h"
#include "frame/host/ca_intf.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/czy_mgr_intf.h"
#include "frame/host/db_upgrade_intf.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/rdcj_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/tax_nsr_intf.h"
#include "frame/service_frame.h"
#include "hostapp/database.h"
#include "tests/common/company_manager_ops.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"
#include "tests/common/company_record.h"

namespace {

using vv::ComPtr;
using vvhost::Debugger;

// Creation, refusal and permission go by this text, while GetService and AddService go by the
// interface's kIID. Both must denote the same service for the tests below to hold.
constexpr const char* kGlobalAccessName = "{5C139B2E-E55D-406F-918F-31B4A9740291}";

// Gives the tests short access to the installed host's factory and to its global access service,
// the object most of the cache tests fetch.
class AccessorTest : public vvtest::FrameTest {
 protected:
  vvhost::ServiceFactory& factory() { return host().Factory(); }
  vvhost::GlobalAccess& global() { return host().Global(); }
  // Converts by way of IGlobalAccess, the same path an accessor's result takes, because the tests
  // compare addresses: an object with several interface bases may have more than one IInterface
  // address.
  vv::IInterface* GlobalUnknown() { return static_cast<vv::IGlobalAccess*>(&global()); }
};

// With nothing cached or held, one call leaves three traces: one creation under the service name,
// the service held under its interface id, and one registered variable.
TEST_F(AccessorTest, FirstCall_CreatesTheServiceUnderItsNameAndHandsItToTheFactory) {
  ComPtr<vv::IGlobalAccess> access = vv::GlobalAccess();
  EXPECT_EQ(static_cast<vv::IInterface*>(access.get()), GlobalUnknown());
  EXPECT_EQ(factory().CreateServiceCalls(), 1);
  ASSERT_EQ(factory().CreatedNames().size(), 1u);
  EXPECT_EQ(factory().CreatedNames()[0], kGlobalAccessName);
  EXPECT_EQ(factory().GetService(vv::IGlobalAccess::kIID), ComPtr<vv::IInterface>(GlobalUnknown()));
  EXPECT_EQ(factory().ServiceVarCount(), 1u);
}

TEST_F(AccessorTest, SecondCall_AnswersTheCacheWithoutAskingTheFactory) {
  ComPtr<vv::IGlobalAccess> first = vv::GlobalAccess();
  // Noted after the first call, so that any difference later comes from the second call alone.
  // FactoryRequests is included because a cached answer must not even ask the host for its
  // factory.
  int gets = factory().GetServiceCalls();
  int creates = factory().CreateServiceCalls();
  int requests = host().FactoryRequests();

  ComPtr<vv::IGlobalAccess> second = vv::GlobalAccess();
  EXPECT_EQ(second, first);
  EXPECT_EQ(factory().GetServiceCalls(), gets);
  EXPECT_EQ(factory().CreateServiceCalls(), creates);
  EXPECT_EQ(host().FactoryRequests(), requests);
}

TEST_F(AccessorTest, CachedVariable_HoldsNoReferenceOfItsOwn) {
  // With a count of n before, the call adds the factory's reference and the one in access, giving
  // n + 2, and Reset leaves n + 1. A counted cache variable would show up here as n + 2.
  int32_t before = global().RefCount();
  ComPtr<vv::IGlobalAccess> access = vv::GlobalAccess();
  access.Reset();
  // The factory's reference is the one added: it now holds the service.
  EXPECT_EQ(global().RefCount(), before + 1);
  // Answered from the cache, yet the caller still receives a counted reference of its own, which
  // brings the count back to n + 2.
  access = vv::GlobalAccess();
  EXPECT_EQ(global().RefCount(), before + 2);
}

// The held object is a second GlobalAccess, distinct from the host's own, so the address proves
// where the answer came from. The variable is registered even though nothing was created.
TEST_F(AccessorTest, ServiceHeldByTheFactory_IsTakenAndNothingCreated) {
  auto other = vv::Make<vvhost::GlobalAccess>();
  factory().AddService(vv::IGlobalAccess::kIID, static_cast<vv::IGlobalAccess*>(other.get()));

  ComPtr<vv::IGlobalAccess> access = vv::GlobalAccess();
  EXPECT_EQ(access.get(), static_cast<vv::IGlobalAccess*>(other.get()));
  EXPECT_EQ(factory().CreateServiceCalls(), 0);
  EXPECT_EQ(factory().ServiceVarCount(), 1u);
}

// An RDCJ manager is filed under the code dictionary's id, so the factory does find an object and
// the failure arises when the wanted interface is requested from it. The caller sees the same
// message as for a refused creation.
TEST_F(AccessorTest, HeldObjectWithoutTheInterface_FailsWithTheAccessorsMessage) {
  factory().AddService(vv::ICodeDictService::kIID, static_cast<vv::IRDCJManager*>(global().rdcj.get()));
  try {
    vv::CodeDictService();
    FAIL() << "no exception";
  } catch (const vv::Exception& e) {
    EXPECT_STREQ(e.what(), "创建编码字典访问接口失败！");
  }
}

TEST_F(AccessorTest, VariableClearedByTheHost_AsksTheFactoryAgainAndKeepsOneRegistration) {
  ComPtr<vv::IGlobalAccess> first = vv::GlobalAccess();
  // Empties the library's cached variable but leaves the service held and the variable registered.
  // The next call therefore asks the factory again, creates nothing, and must not add a second
  // registration.
  factory().ClearServiceVars();
  int gets = factory().GetServiceCalls();

  ComPtr<vv::IGlobalAccess> again = vv::GlobalAccess();
  EXPECT_EQ(again, first);
  EXPECT_GT(factory().GetServiceCalls(), gets);
  EXPECT_EQ(factory().CreateServiceCalls(), 1);  // the factory still held it
  EXPECT_EQ(factory().ServiceVarCount(), 1u);
}

// The cached variable owns no reference, so it would point at a destroyed service once the guest
// host ends. Each round caches the guest's service, ends the guest and expects the fixture host's
// service next.
TEST_F(AccessorTest, HostEndedWhileTheLibraryStaysLoaded_TheNextHostsServiceIsAnswered) {
  for (int round = 0; round < 3; ++round) {
    auto guest = std::make_unique<vvhost::Host>();
    guest->Install();
    ComPtr<vv::IGlobalAccess> access = vv::GlobalAccess();
    EXPECT_EQ(static_cast<vv::IInterface*>(access.get()), static_cast<vv::IGlobalAccess*>(&guest->Global()));
    // Released while the service still exists; otherwise access would drop its reference at the
    // end of the loop body, after the guest is gone.
    access.Reset();
    guest.reset();  // its global-access service ends with it
    host().Install();
    EXPECT_EQ(static_cast<vv::IInterface*>(vv::GlobalAccess().get()), GlobalUnknown()) << "round " << round;
    // Leaves the variable empty, so the next round has to look up the new guest's service instead
    // of finding this host's one cached.
    host().Factory().ClearServiceVars();
  }
}

TEST_F(AccessorTest, VariableForgottenByTheFactory_IsRegisteredAgain) {
  vv::GlobalAccess();
  // Cleared before the registration is dropped, because a filled variable would be answered from
  // the cache and the accessor would never reach the step that registers it.
  factory().ClearServiceVars();
  factory().ForgetServiceVarsIf([](const void*) { return true; });
  ASSERT_EQ(factory().ServiceVarCount(), 0u);

  vv::GlobalAccess();
  EXPECT_EQ(factory().ServiceVarCount(), 1u);
  // Registered again, so the host can clear it again.
  factory().ClearServiceVars();
  // Noted after the second clearing: a rise in the lookups shows that the clearing reached the
  // variable through its new registration.
  int gets = factory().GetServiceCalls();
  vv::GlobalAccess();
  EXPECT_GT(factory().GetServiceCalls(), gets);
}

// The variable never counted a reference, so a release at unload would take away one that belongs
// to the factory. The unchanged count rules that out.
TEST_F(AccessorTest, Unload_DropsTheVariableWithoutARelease) {
  vv::GlobalAccess();
  int32_t held = global().RefCount();
  vv::FrameUnload();
  EXPECT_EQ(global().RefCount(), held);

  // After loading again the accessor must go back to the factory, which shows that the cached
  // pointer did not survive the unload.
  vv::FrameLoad(nullptr, 0);
  int gets = factory().GetServiceCalls();
  vv::GlobalAccess();
  EXPECT_GT(factory().GetServiceCalls(), gets);
}

// --- refusals ---------------------------------------------------------------------

struct LoggingCase {
  const char* accessor;
  const char* serviceName;
  // Wraps the accessor so that it runs inside a test and not while the table is being built; true
  // means that it answered an empty pointer.
  std::function<bool()> answersNone;
  const char* logLine;
};

// The bracketed title is not derived from the accessor's name: KjywrInfoManager logs under
// TKjywrInfoManager and CZYManager under ICZYManager. Each line is therefore spelled out whole and
// compared as such.
const LoggingCase kLoggingCases[] = {
    {"KjywrInfoManager", "{B87C6B38-FDDC-4316-9C4F-FBF0D438FEB0}", [] { return !vv::KjywrInfoManager(); },
     "[TKjywrInfoManager]创建扣缴义务人信息管理接口失败！"},
    {"DKDJManager", "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}", [] { return !vv::DKDJManager(); },
     "[DKDJManager]创建打扣代缴系统管理接口失败！"},
    {"RDCJManager", "{D8D1919B-676E-4CA0-AD05-1C32CB59DB79}", [] { return !vv::RDCJManager(); },
     "[RDCJManager]创建热点采集管理接口失败！"},
    {"TaxNsrManager", "{523BB025-5142-4072-9513-CB89218CAE6A}", [] { return !vv::TaxNsrManager(); },
     "[TaxNsrManager]创建纳税人管理接口失败！"},
    {"CZYManager", "{847FD422-DE46-450E-AED2-368BF7E2837E}", [] { return !vv::CZYManager(); },
     "[ICZYManager]创建操作员信息管理单元出错。"},
    {"DKDJCompanyManager", "{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}", [] { return !vv::DKDJCompanyManager(); },
     "[DKDJCompanyManager]创建代扣代缴系统管理接口失败！"},
    {"SHCAManager", "{8D2B8DD8-3DC9-4414-B137-7CB7C4674727}", [] { return !vv::SHCAManager(); },
     "[SHCAManager]创建上海CA管理接口失败！"},
};

TEST_F(AccessorTest, RefusedLoggingAccessor_AnswersNoneAndLogsTitleAndMessageOnce) {
  for (const LoggingCase& c : kLoggingCases) {
    SCOPED_TRACE(c.accessor);
    factory().RefuseService(c.serviceName);
    // Cleared for each case so that the count of one below covers this accessor alone.
    debugger().ClearLines();
    EXPECT_TRUE(c.answersNone());
    // Stops the test when nothing was logged, since the next two checks read the first line.
    ASSERT_EQ(debugger().Lines().size(), 1u);
    EXPECT_EQ(debugger().Lines()[0].kind, Debugger::Kind::kLogW);
    EXPECT_EQ(debugger().Lines()[0].text, c.logLine);
  }
}

// An accessor that reports failure by exception; call discards the result because only the raised
// message matters.
struct RaisingCase {
  const char* accessor;
  const char* serviceName;
  std::function<void()> call;
  const char* message;
};

const RaisingCase kRaisingCases[] = {
    {"GlobalAccess", kGlobalAccessName, [] { vv::GlobalAccess(); }, "创建全局访问接口失败！"},
    {"CodeDictService", "{5E66734C-D7F6-412E-BB11-75A736E78733}", [] { vv::CodeDictService(); },
     "创建编码字典访问接口失败！"},
    {"DBUpgradeService", "{DCF6BA48-7A22-409A-9E72-954E7B1BC88D}", [] { vv::DBUpgradeService(); },
     "创建数据库升级接口失败！"},
    {"ReportManageService", "{C1810D96-E286-489C-8E01-EF12C6D8859E}", [] { vv::ReportManageService(); },
     "创建报表管理服务接口失败！"},
};

// The counterpart of the logging cases: the message travels in the exception, so a log line as
// well would report the failure twice.
TEST_F(AccessorTest, RefusedRaisingAccessor_RaisesItsMessageAndLogsNothing) {
  for (const RaisingCase& c : kRaisingCases) {
    SCOPED_TRACE(c.accessor);
    factory().RefuseService(c.serviceName);
    debugger().ClearLines();
    try {
      c.call();
      // Records the failure without leaving the test, so the remaining accessors are still tried.
      ADD_FAILURE() << "no exception";
    } catch (const vv::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(debugger().Lines().empty());
  }
}

// A failure must not be remembered: the variable stays empty, so the first call after the
// permission goes to the factory again and succeeds.
TEST_F(AccessorTest, RefusedAccessor_SucceedsOnceTheHostAllowsTheService) {
  factory().RefuseService(kGlobalAccessName);
  EXPECT_THROW(vv::GlobalAccess(), vv::Exception);
  factory().AllowService(kGlobalAccessName);
  EXPECT_EQ(static_cast<vv::IInterface*>(vv::GlobalAccess().get()), GlobalUnknown());
}

// Uses no fixture, so no host is installed, and loads and unloads the frame itself. The case
// tables are reused, but their service names and messages play no part here.
TEST(AccessorWithoutHost, RaisingAccessorsRaiseAndLoggingAccessorsAnswerNone) {
  vv::FrameLoad(nullptr, 0);
  ASSERT_FALSE(vv::ServiceFactoryAssigned());
  for (const RaisingCase& c : kRaisingCases) {
    SCOPED_TRACE(c.accessor);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const vv::Exception& e) {
      // The common message is expected in place of c.message, because the missing factory is
      // noticed before any particular service is asked for.
      EXPECT_STREQ(e.what(), vv::kNoServiceFactoryMessage);
    }
  }
  for (const LoggingCase& c : kLoggingCases) {
    SCOPED_TRACE(c.accessor);
    EXPECT_TRUE(c.answersNone());
  }
  EXPECT_THROW(vv::GetCurrentKjywrInfo(), vv::Exception);
  vv::FrameUnload();
}

// --- the host services each accessor reaches -------------------------------------

TEST_F(AccessorTest, HostServiceAccessors_AnswerTheServicesTheHostHolds) {
  struct Case {
    const char* accessor;
    // Returns the bare address out of a temporary ComPtr. It serves for comparison only; the host
    // keeps the object alive.
    std::function<vv::IInterface*()> got;
    vv::IInterface* expected;
  };
  vvhost::GlobalAccess& g = global();
  const Case cases[] = {
      {"KjywrInfoManager", [] { return vv::KjywrInfoManager().get(); }, g.kjywrManager.get()},
      {"CodeDictService", [] { return vv::CodeDictService().get(); }, g.codeDict.get()},
      {"DBUpgradeService", [] { return vv::DBUpgradeService().get(); }, g.dbUpgrade.get()},
      {"ReportManageService", [] { return vv::ReportManageService().get(); }, g.reports.get()},
      {"RDCJManager", [] { return vv::RDCJManager().get(); }, g.rdcj.get()},
      {"TaxNsrManager", [] { return vv::TaxNsrManager().get(); }, g.taxNsrManager.get()},
      {"SHCAManager", [] { return vv::SHCAManager().get(); }, g.shca.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accessor);
    EXPECT_EQ(c.got(), c.expected);
  }
  // The logging accessors write on failure only, so a run of successes leaves the log empty.
  EXPECT_TRUE(debugger().Lines().empty());
}

TEST_F(AccessorTest, Getters_AnswerWhatTheGlobalAccessHolds) {
  struct Case {
    const char* getter;
    std::function<vv::IInterface*()> got;
    vv::IInterface* expected;
  };
  vvtest::TempDir dir;
  std::string error;
  vvhost::GlobalAccess& g = global();
  // Set before the table is built, because each expected pointer is read from g at that moment.
  g.db = vvhost::Database::Open(dir.File("host.db"), error);
  ASSERT_TRUE(g.db) << error;
  const Case cases[] = {
      {"GetDBMechanism", [] { return vv::GetDBMechanism().get(); }, g.db.get()},
      {"GetPlatformManager", [] { return vv::GetPlatformManager().get(); }, g.platform.get()},
      {"GetUIManager", [] { return vv::GetUIManager().get(); }, g.ui.get()},
      {"GetBaseFuncs", [] { return vv::GetBaseFuncs().get(); }, g.baseFuncs.get()},
      {"GetBusinFuncs", [] { return vv::GetBusinFuncs().get(); }, g.businFuncs.get()},
      {"GetSubAppInfo", [] { return vv::GetSubAppInfo().get(); }, g.subAppInfo.get()},
      {"GetSysConfig", [] { return vv::GetSysConfig().get(); }, g.sysConfig.get()},
      {"GetUserConfig", [] { return vv::GetUserConfig().get(); }, g.userConfig.get()},
      {"GetSBInfo", [] { return vv::GetSBInfo().get(); }, g.sbInfo.get()},
      {"GetNetManager", [] { return vv::GetNetManager().get(); }, g.netManager.get()},
      {"GetCAManager", [] { return vv::GetCAManager().get(); }, g.caManager.get()},
      {"GetJsonService", [] { return vv::GetJsonService().get(); }, g.jsonService.get()},
      {"GetJJLXDict", [] { return vv::GetJJLXDict().get(); }, g.codeDict->jjlx.get()},
      {"GetHYDict", [] { return vv::GetHYDict().get(); }, g.codeDict->hy.get()},
      {"GetCodeDictOption", [] { return vv::GetCodeDictOption().get(); }, g.codeDict->option.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.getter);
    EXPECT_EQ(c.got(), c.expected);
    // A getter's name is counted either by the global access or by the code dictionary, as with
    // GetHYDict, so the sum is 1 when exactly one service was asked once.
    EXPECT_EQ(g.Count(c.getter) + g.codeDict->Count(c.getter), 1);
  }
  // The getters cache nothing beyond the accessor: each asks the service again.
  vv::GetUIManager();
  // One call came from the loop and one from the line above; a getter that kept its result would
  // leave the count at 1.
  EXPECT_EQ(g.Count("GetUIManager"), 2);
}

// A stand-in for one of the library's own services: a class of the library,
// entered in the class registry under its service name.
class TOwnCompanyManager
    : public vvtest::UnusedCompanyManagerOps<vv::Implements<vv::TBusinessObject, vv::IDKDJCompanyManager>> {
 public:
  // The view, selector and company methods answer none, since the test needs only an object it can
  // create and recognise.
  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return nullptr; }
  ComPtr<vv::IDKDJMutilSelector> GetMutilSelector() override { return nullptr; }
  ComPtr<vv::IDKDJRegisteView> GetRegisteView() override { return nullptr; }
  ComPtr<vv::IDKDJLoginView> GetLoginView() override { return nullptr; }
  ComPtr<vv::IKjywrInfos> GetValidCompanies() override { return nullptr; }
  void RegisteCompany(vv::IDKDJRegisteInfo*, vv::IProgressView*, ComPtr<vv::IKjywrInfo>&) override {}
  ComPtr<vv::IDKDJWelcomeView> GetWelcomeView() override { return nullptr; }
  static constexpr vv::PropTable<0> kPublished{"TOwnCompanyManager", {}};
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};
// Has static storage because the registry is given its address, which must stay valid after the
// registering test returns.
constexpr vv::ClassRef kTOwnCompanyManagerClass = vv::MakeClassRef<TOwnCompanyManager>();

TEST_F(AccessorTest, LibrarysOwnService_IsMadeFromItsRegisteredClassOnceAndHandedToTheFactory) {
  // Registered before the first call, so that the creation finds the library's class for this
  // interface.
  vv::RegisterServiceClassByGUID(vv::IDKDJCompanyManager::kIID, &kTOwnCompanyManagerClass);
  ComPtr<vv::IDKDJCompanyManager> first = vv::DKDJCompanyManager();
  ASSERT_TRUE(first);
  // Identifies the object by an interface that comes with TBusinessObject, the base of the
  // registered class.
  EXPECT_TRUE(first.As<vv::IBusinessObject>()) << "an object of the registered class";
  ComPtr<vv::IDKDJCompanyManager> second = vv::DKDJCompanyManager();
  EXPECT_EQ(second, first);
  // A library class does not bypass the host: the factory is still asked to create the service by
  // name, once for both calls.
  EXPECT_EQ(factory().CreateServiceCalls(), 1);
  ASSERT_EQ(factory().CreatedNames().size(), 1u);
  EXPECT_EQ(factory().CreatedNames()[0], "{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}");
  EXPECT_EQ(factory().GetService(vv::IDKDJCompanyManager::kIID), ComPtr<vv::IInterface>(first.get()));
  EXPECT_TRUE(debugger().Lines().empty());
}

TEST_F(AccessorTest, GetCurrentKjywrInfo_AnswersTheHostsCurrentCompanyOrNone) {
  EXPECT_FALSE(vv::GetCurrentKjywrInfo());
  ComPtr<vv::IKjywrInfo> company = vvtest::UnstoredCompany(3, "A001", "甲公司");
  global().SetCurrentKjywrInfo(company.get());
  EXPECT_EQ(vv::GetCurrentKjywrInfo(), company);
}

// None is also the answer when no company is current, so the call count shows that the host really
// was asked and its exception absorbed.
TEST_F(AccessorTest, GetCurrentKjywrInfo_SwallowsTheHostsException) {
  global().currentRaises = true;
  ComPtr<vv::IKjywrInfo> current;
  EXPECT_NO_THROW(current = vv::GetCurrentKjywrInfo());
  EXPECT_FALSE(current);
  EXPECT_EQ(global().Count("GetCurrentKjywrInfo"), 1);
}

// Absorbing exceptions stops at the host's own method. Failing to obtain the global access still
// reaches the caller, so the two steps must not share one handler.
TEST_F(AccessorTest, GetCurrentKjywrInfo_RaisesWhenTheGlobalAccessIsRefused) {
  factory().RefuseService(kGlobalAccessName);
  EXPECT_THROW(vv::GetCurrentKjywrInfo(), vv::Exception);
}

TEST(DeclareStatusText, GivesTheTextOfEveryListedStatusAndNoneForOthers) {
  struct Case {
    int status;
    const char* text;
  };
  // The codes have gaps: 2 lies between listed ones and still gives an empty text, as do the
  // neighbours -1, 10 and 100.
  const Case cases[] = {
      {0, "报表未生成"}, {1, "数据有更新"}, {3, "待申报"},   {4, "已申报未反馈"}, {5, "未扣款"},
      {6, "部分扣款"},   {7, "已扣款"},     {8, "无需扣款"}, {9, "冻结扣款"},     {99, "已作废"},
      {2, ""},           {-1, ""},          {10, ""},        {100, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::DeclareStatusText(c.status), c.text) << c.status;
}

}  // namespace
