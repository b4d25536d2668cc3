// The withholding-agent manager's start: preparing the sub-application once,
// its two halves, the companion set-up and the small factory operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/text/dates.h"
#include "tests/common/format_settings_guard.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "withholding/dkdj_reg_info.h"
#include "withholding/revenue_info.h"

namespace {

using vvhost::Debugger;

// The fixture's company is the current record here, so setting a property on company changes what
// the manager reports as the current company. Each test starts with an unprepared manager, because
// the base set-up makes a new one.
class InitSubAppTest : public vvtest::DKDJManagerTest {
 protected:
  // The trace as a reader sees it: separators as "----", trace lines as their text.
  std::vector<std::string> TraceView() {
    // Lines of other kinds are dropped and the rest keep their order, so a comparison with the
    // whole vector proves both the content and the sequence of the trace.
    std::vector<std::string> out;
    for (const Debugger::Line& l : debugger().Lines()) {
      if (l.kind == Debugger::Kind::kSeparator) out.push_back("----");
      if (l.kind == Debugger::Kind::kTrace) out.push_back(l.text);
    }
    return out;
  }
  // InitSubApp gets this member directly, while the tests of InitDKDJBaseInfo and
  // InitDKDJBusinessInfo pass a local copy, which leaves the member as it was set.
  std::string params = "SERVICEDLL=x;";
};

TEST_F(InitSubAppTest, InitSubApp_RunsOnceUntilFreeDLLProc) {
  EXPECT_EQ(manager->InitSubApp(params, nullptr), 0);
  EXPECT_EQ(global().Count("InitEnv"), 1);
  EXPECT_EQ(global().sbInfo->Count("Init"), 1);
  // The journal is shared by the tax-item managers, so it shows the order across all four of them
  // and not just that each was refreshed.
  EXPECT_EQ(*global().taxItemJournal,
            (std::vector<std::string>{"SB0603/0101 Refresh", "SB0603/0102 Refresh", "SB0611/1100 Refresh",
                                      "SB0636/0800 Refresh"}));

  // Prepared: nothing of the host is asked again.
  global().ClearCalls();
  // The calls of the first run are cleared here, so the empty lists below prove that a prepared
  // manager returns 0 without asking the host for anything. The count of 1 after FreeDLLProc is
  // likewise a count from this point on.
  global().sbInfo->ClearCalls();
  EXPECT_EQ(manager->InitSubApp(params, nullptr), 0);
  EXPECT_TRUE(global().Calls().empty());
  EXPECT_TRUE(global().sbInfo->Calls().empty());

  EXPECT_EQ(manager->FreeDLLProc(), 0);
  EXPECT_EQ(manager->InitSubApp(params, nullptr), 0);
  EXPECT_EQ(global().Count("InitEnv"), 1);
  EXPECT_EQ(host().Factory().SubAppCode(), "");  // only the companion set-up hands over the code
}

TEST_F(InitSubAppTest, InitSubApp_HostWithoutTheFurtherSB0603Manager_RefreshesTheOthers) {
  // Only deleting a month's declarations needs that manager; preparing does not.
  global().reports->sb0603 = nullptr;
  // The journal has to match that of the complete host in the test above, so the absent manager
  // neither stops the preparation nor changes the order of the others.
  EXPECT_EQ(manager->InitSubApp(params, nullptr), 0) << ErrorMsg();
  EXPECT_EQ(*global().taxItemJournal,
            (std::vector<std::string>{"SB0603/0101 Refresh", "SB0603/0102 Refresh", "SB0611/1100 Refresh",
                                      "SB0636/0800 Refresh"}));
  EXPECT_TRUE(static_cast<vv::TDKDJManager*>(manager.get())->Initialized());
}

TEST_F(InitSubAppTest, InitEnvFailure_ComesAfterTheCompanyLineAndTheDateSettings) {
  vv::TFormatSettings& s = vv::ProcessFormatSettings();
  // The date settings belong to the whole process, so the guard has to stand before the change;
  // otherwise the format set here could reach other tests.
  vvtest::FormatSettingsGuard keep;
  // The starting format differs from the expected one, so the check below shows that the settings
  // were applied although InitEnv failed afterwards.
  s.longDateFormat = "dd/MM/yyyy";
  global().platform->AddPortalCompany({"1001", "91310000A001", "", "甲公司门户", "", ""});
  global().platform->SetCurrent("91310000A001");
  global().initEnvResult = -1;
  // Clearing comes after the portal is arranged, because the exact call list below must hold only
  // what InitSubApp asks for.
  global().ClearCalls();
  EXPECT_EQ(manager->InitSubApp(params, nullptr), -1);
  EXPECT_EQ(TraceView(), std::vector<std::string>{"当前企业：甲公司门户"});
  EXPECT_EQ(s.longDateFormat, "yyyy-MM-dd");
  // The platform's company name first, then the environment, then its reason.
  EXPECT_EQ(global().Calls(),
            (std::vector<std::string>{"GetPlatformManager()", "InitEnv(SERVICEDLL=x;)", "GetLastError()"}));
}

TEST_F(InitSubAppTest, InitEnvFailureOrStop_CopiesTheHostsReasonAndStaysUnprepared) {
  struct Case {
    const char* name;
    int env;
  };
  // A negative result and a positive one are both handed back unchanged, and both end the
  // preparation before the declaration service's Init. The host's own code 4711 and its text
  // become the manager's error.
  for (const Case& c : {Case{"failure", -1}, Case{"stop", 3}}) {
    SCOPED_TRACE(c.name);
    global().initEnvResult = c.env;
    global().initEnvError = {4711, "请先完成环境配置。"};
    global().sbInfo->ClearCalls();
    EXPECT_EQ(manager->InitSubApp(params, nullptr), c.env);
    EXPECT_EQ(ErrorCode(), 4711);
    EXPECT_EQ(ErrorMsg(), "请先完成环境配置。");
    EXPECT_EQ(global().sbInfo->Count("Init"), 0);

    // The next call starts again from the beginning.
    global().initEnvResult = 0;
    // The count is compared with its earlier value and not with a fixed number, because the failed
    // calls of this loop have been counted as well.
    const int before = global().Count("InitEnv");
    EXPECT_EQ(manager->InitSubApp(params, nullptr), 0);
    EXPECT_EQ(global().Count("InitEnv"), before + 1);
    // The successful retry has prepared the manager, so without this call the next case would
    // return 0 at once and never see its scripted result.
    manager->FreeDLLProc();
  }
}

TEST_F(InitSubAppTest, NormalRun_TracesTheCompanyBlock) {
  company->SetPropTextByName("SFSS", "1");
  company->SetPropTextByName("SFTDHY", "0");
  global().platform->AddPortalCompany({"1001", "91310000A001", "", "甲公司门户", "", ""});
  global().platform->SetCurrent("91310000A001");
  ASSERT_EQ(manager->InitSubApp(params, nullptr), 0);
  // The first line carries the portal's name 甲公司门户, while the block below it uses the local
  // record's 甲公司. The flags "1" and "0" appear as True and False, and the month 202405 is written
  // as 2024年05月.
  const std::vector<std::string> expected = {
      "当前企业：甲公司门户", "----", "当前企业信息:", "扣缴义务人名称：甲公司", "扣缴义务人编码：91310000A001",
      "税务登记证号：310000A001", "企业ID：7", "是否上市：True", "是否特定行业：False", "所得月份：2024年05月",
      "----"};
  EXPECT_EQ(TraceView(), expected);
}

// The run flag does not make either call fail: both answer 0, but the company block and the
// loading of taxpayers are left out.
TEST_F(InitSubAppTest, OtherRunFlag_WritesNoCompanyBlockAndLoadsNoTaxpayers) {
  global().runFlag = "1";
  ASSERT_EQ(manager->InitSubApp(params, nullptr), 0);
  for (const std::string& line : Traces()) EXPECT_EQ(line.find("当前企业信息"), std::string::npos);

  std::string p = params;
  EXPECT_EQ(manager->InitDKDJBusinessInfo(p, nullptr), 0);
  EXPECT_EQ(global().taxNsrManager->Count("Load"), 0);
}

// An exception inside InitSubApp does not leave the method. It becomes the result -1, an error
// whose text starts with the method's name, and a log line with the same text.
TEST_F(InitSubAppTest, NoCurrentCompany_TakesTheExceptionPath) {
  global().SetCurrentKjywrInfo(nullptr);
  EXPECT_EQ(manager->InitSubApp(params, nullptr), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.InitSubApp]宿主程序未提供当前扣缴义务人。");
  EXPECT_EQ(LogWs(), std::vector<std::string>{ErrorMsg()});
}

TEST_F(InitSubAppTest, InitDKDJBaseInfo_AnswersInitEnvAndLogsExceptionsOnly) {
  std::string p = params;
  global().initEnvResult = 3;
  EXPECT_EQ(manager->InitDKDJBaseInfo(p, nullptr), 3);
  EXPECT_EQ(ErrorCode(), 1);

  // The error of the first half is cleared so that the 0 below has a meaning: unlike InitSubApp,
  // this method puts an exception only into the log and leaves the error information untouched.
  // Callers see just the -1.
  manager->GetErrorInfo()->Clear();
  global().platform = nullptr;  // the platform manager is gone: an exception
  EXPECT_EQ(manager->InitDKDJBaseInfo(p, nullptr), -1);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(LogWs(), std::vector<std::string>{"[TDKDJManager.InitDKDJBaseInfo]宿主程序未提供平台管理接口。"});
  EXPECT_FALSE(static_cast<vv::TDKDJManager*>(manager.get())->Initialized());
}

TEST_F(InitSubAppTest, Init_DateFmt_SetsTheProcessDateSettings) {
  vv::TFormatSettings& s = vv::ProcessFormatSettings();
  vvtest::FormatSettingsGuard keep;
  // A value that must disappear is set first, so the check for an empty text proves that the
  // method cleared it.
  s.timeAMString = "上午";
  std::string p = params;
  ASSERT_EQ(manager->InitDKDJBaseInfo(p, nullptr), 0);
  EXPECT_EQ(s.dateSeparator, '-');
  EXPECT_EQ(s.timeSeparator, ':');
  EXPECT_EQ(s.timeAMString, "");
  EXPECT_EQ(s.timePMString, "");
  EXPECT_EQ(s.longDateFormat, "yyyy-MM-dd");
  EXPECT_EQ(s.shortTimeFormat, "hh:nn:ss");
}

TEST_F(InitSubAppTest, BusinessInfo_LoadsTaxpayersOfTheMonthAndStoresTheMonthsRecord) {
  // Only 202405 has taxpayers, so a list of three can come only from a load made after the month
  // was handed over.
  global().taxNsrManager->taxpayersByMonth = {{"202405", 3}};
  std::string p = params;
  ASSERT_EQ(manager->InitDKDJBusinessInfo(p, nullptr), 0);

  // The first load found none (no month yet): the month is handed over and the
  // taxpayers of that month are loaded again.
  EXPECT_EQ(global().taxNsrManager->sdyf, "202405");
  EXPECT_EQ(global().taxNsrManager->nsrList->GetCount(), 3);
  EXPECT_EQ(global().codeDict->Count("Reload"), 1);
  EXPECT_EQ(Rows("SELECT * FROM SBZB WHERE KJYWRID=7 AND SDYF='202405' AND BBLB='SB0603'"), 1);
  vv::ComPtr<vv::IDeclareInfo> current = global().sbInfo->current;
  ASSERT_TRUE(current);
  EXPECT_EQ(current->GetFormCode(), "SB0603");
  EXPECT_EQ(current->GetSDYF(), "202405");
}

TEST_F(InitSubAppTest, BusinessInfo_Failures) {
  struct Case {
    const char* name;
    void (*script)(vvhost::GlobalAccess&);
    int code;
    std::string msg;
  };
  const Case cases[] = {
      {"taxpayer load", [](vvhost::GlobalAccess& g) {
         g.taxNsrManager->loadResult = -1;
         g.taxNsrManager->errorInfo->SetError(9, "纳税人加载失败");
       }, 9, "纳税人加载失败"},
      {"record not stored", [](vvhost::GlobalAccess& g) { g.sbInfo->saveResult = -1; }, 1, "保存申报信息错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both results are reset before the script runs. Otherwise the load failure of the first case
    // would still be in force in the second, which would then never reach the storing of the
    // record.
    global().taxNsrManager->loadResult = 0;
    global().sbInfo->saveResult = 0;
    c.script(global());
    std::string p = params;
    EXPECT_EQ(manager->InitDKDJBusinessInfo(p, nullptr), -1);
    // The two failures get their error in different ways: a failed load passes on the taxpayer
    // manager's own code and text, here 9, while a record that cannot be stored gets code 1 and a
    // fixed message.
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_EQ(ErrorMsg(), c.msg);
  }
}

TEST_F(InitSubAppTest, BusinessInfo_HostWithoutTaxpayerManager_TakesTheExceptionPath) {
  global().taxNsrManager = nullptr;
  std::string p = params;
  EXPECT_EQ(manager->InitDKDJBusinessInfo(p, nullptr), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.InitDKDJBusinessInfo]宿主程序未提供纳税人管理接口。");
}

TEST_F(InitSubAppTest, InitQVMTAdpter_TakesThePortalCompanysLocalId) {
  global().kjywrManager->AddCompany(12, "310000B002", "乙公司");
  global().platform->AddPortalCompany({"1002", "310000B002", "", "乙公司", "", ""});
  global().platform->SetCurrent("310000B002");
  // The value -5 marks the argument as unset. A portal company with a local record replaces it
  // with that record's id 12, and the current record takes over the id and the registration number
  // as well.
  int id = -5;
  EXPECT_EQ(manager->InitQVMTAdpter(id), 0);
  EXPECT_EQ(id, 12);
  EXPECT_EQ(company->GetKJYWRID(), 12);
  EXPECT_EQ(company->GetSWDJZH(), "310000B002");
  EXPECT_EQ(host().Factory().SubAppCode(), "ZIZUR");
  EXPECT_EQ(Rows("PRAGMA synchronous"), 1);

  // Not a local company: the argument stays.
  global().platform->AddPortalCompany({"1003", "310000C003", "", "丙公司", "", ""});
  global().platform->SetCurrent("310000C003");
  id = -5;
  EXPECT_EQ(manager->InitQVMTAdpter(id), 0);
  // A portal company without a local record is no failure: the result is still 0, so a caller has
  // to look at the argument to learn whether an id was found.
  EXPECT_EQ(id, -5);
}

// As with InitDKDJBaseInfo, the exception is reported by the result and the log line alone, and
// the error code stays 0.
TEST_F(InitSubAppTest, InitQVMTAdpter_WithoutCurrentCompany_LogsOnly) {
  global().SetCurrentKjywrInfo(nullptr);
  int id = 0;
  EXPECT_EQ(manager->InitQVMTAdpter(id), -1);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(LogWs(), std::vector<std::string>{"[TDKDJManager.InitQVMTAdpter]宿主程序未提供当前扣缴义务人。"});
}

TEST_F(InitSubAppTest, SmallOperations_MakeFreshObjectsAndPassTheRegistrationKey) {
  global().isRegisteredResult = 42;
  EXPECT_EQ(manager->DKDJRegistered(9), 42);
  EXPECT_EQ(global().Calls().back(), "IsRegistered(9)");

  vv::ComPtr<vv::IDKDJRegInfo> reg = manager->CreateRegInfo("");
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->GetRegMode(), 0);
  // The first object is still held by reg, so a different address shows that each call makes an
  // object of its own and that one registration's data cannot turn up in another.
  EXPECT_NE(manager->CreateRegInfo("").get(), reg.get());
  vv::ComPtr<vv::IRevenueInfos> list = manager->CreateRevenueInfos("");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetRegMode(), 0);
  vv::ComPtr<vv::ISecurityInfo> security = manager->CreateSecurityInfo();
  ASSERT_TRUE(security);
  EXPECT_EQ(security->GetData1(), 0u);
  EXPECT_EQ(security->GetText1(), "");
  vv::ComPtr<vv::ISwitchInfo> sw = manager->CreateSwitchInfo();
  ASSERT_TRUE(sw);
  EXPECT_EQ(sw->GetText4(), "");
  EXPECT_EQ(manager->ShowFrmView(0, nullptr), 0);
}

}  // namespace
