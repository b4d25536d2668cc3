// The agent-edition manager on a real home: the month and its declaration
// records, the agents reloaded and refreshed once, the withholding context
// switched to another agent through each of its steps, and the agents that have
// taxpayer data for a month.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "company/dlb_manger_impl.h"
#include "frame/host/service_factory_intf.h"
#include "hostapp/home.h"
#include "hostapp/kjywr_info.h"
#include "hostapp/lists.h"
#include "hostapp/progress_views.h"
#include "tests/common/home_fixture.h"
#include "tests/common/temp_dir.h"
#include "withholding/dkdj_mgr_impl.h"

namespace {

using vv::ComPtr;

// Runs a real TDLBManager over a scriptable host. A fresh home holds agent 7, and a separate copy
// of its record is the host's current one. A test prepares agents, SBZB rows or forced results,
// calls the manager, and then reads the return value, the manager's error info, the recorded
// platform calls and the database. The setup order matters: the manager takes its month from
// sbInfo when it is made, so sbInfo and the current record are filled first.
class DLBManagerTest : public vvtest::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would run on a half-built home.
    if (HasFatalFailure()) return;
    global().InstallTaxItemManagers();
    global().sbInfo->sdyf = "202405";
    global().sbInfo->ffyf = "202406";
    ComPtr<vv::IKjywrInfo> stored = global().kjywrManager->AddCompany(7, "91310000A007", "甲公司");
    stored->SetDJXH("10013100000000007");
    ASSERT_EQ(stored->Save(0), 0);
    // The current company is a record of its own, as the host keeps it.
    company = global().kjywrManager->NewKjywrInfo();
    company->AssignProps(stored.get());
    global().SetCurrentKjywrInfo(company.get());
    vv::RegisterDKDJManager();
    manager = vv::Make<vv::TDLBManager>();
  }
  void TearDown() override {
    // Released before the DKDJ manager is unregistered, the reverse of the order in SetUp.
    manager = nullptr;
    vv::UnRegisterDKDJManager();
    FrameTest::TearDown();
  }

  // An agent without a registration serial whose record asks for a network update.
  ComPtr<vv::IKjywrInfo> AddAgent(int id, bool netUpdate, const std::string& djxh = "") {
    ComPtr<vv::IKjywrInfo> agent = global().kjywrManager->AddCompany(id, "9131000000A" + std::to_string(id), "乙" + std::to_string(id));
    agent->SetDJXH(djxh);
    EXPECT_EQ(agent->Save(0), 0);
    // The flag is set through the concrete host class, after Save, on the object that AddCompany
    // returned.
    static_cast<vvhost::TKjywrInfo*>(agent.get())->SetNetUpdateFlag(netUpdate);
    return agent;
  }
  std::vector<std::string> SwitchedCompanies() {
    std::vector<std::string> ids;
    for (const vvhost::PlatformCall& call : global().platform->CallsOf("SetCurrentCompany")) ids.push_back(call.args.at(0));
    return ids;
  }
  std::string ErrorMsg() { return manager->GetErrorInfo()->GetErrorMsg(); }
  int ErrorCode() { return manager->GetErrorInfo()->GetErrorCode(); }

  ComPtr<vv::IKjywrInfo> company;
  ComPtr<vv::TDLBManager> manager;
};

TEST_F(DLBManagerTest, Construction_TakesTheServicesMonthAndAnEmptyListOfItsOwn) {
  EXPECT_EQ(manager->GetSDYF(), "202405");
  ASSERT_TRUE(manager->GetDeclareInfos());
  // Compares the objects, not their contents: loading a month into the manager's list must not
  // refill the list of the service.
  EXPECT_NE(manager->GetDeclareInfos().get(), global().sbInfo->GetDeclareInfos().get());
  EXPECT_FALSE(manager->GetBusy());
}

TEST_F(DLBManagerTest, SetSDYF_ANewMonthReloadsEveryAgentsRecordsAndTheSameMonthDoesNot) {
  // Two rows belong to 202406, for agents 7 and 8, and one to 202405. A count of 2 therefore shows
  // that the load takes in each agent but only the new month.
  Exec("INSERT INTO SBZB (KJYWRID, SDYF, BBLB) VALUES (7, '202406', 'SB0603'), (8, '202406', 'SB0603'), "
       "(8, '202405', 'SB0603')");
  manager->SetSDYF("202406");
  EXPECT_EQ(manager->GetDeclareInfos()->Count(), 2);
  // Empties the table behind the manager's back. A second read would give 0, so the count that
  // stays at 2 proves the setter skipped it.
  Exec("DELETE FROM SBZB");
  manager->SetSDYF("202406");  // the same month: nothing is read again
  EXPECT_EQ(manager->GetDeclareInfos()->Count(), 2);
}

TEST_F(DLBManagerTest, InitDeclareInfos_RefusedLoadAnswersZeroWithTheEditionsReason) {
  global().sbInfo->loadResult = 5;
  // The load fails with 5, yet the method still returns 0. The failure shows only in the error
  // info, so a caller that checks the return value alone misses it.
  EXPECT_EQ(manager->InitDeclareInfos(), 0);
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(ErrorMsg(), "代理版初始化申报信息失败");
}

TEST_F(DLBManagerTest, InitKjywrInfos_RefreshesOnceOnlyTheAgentsWithoutSerialThatAskForIt) {
  // The three agents split the two conditions: 8 asks for the update and has no serial, 9 does not
  // ask, and 10 asks but already has a serial. Only 8 may be switched to.
  AddAgent(8, true);
  AddAgent(9, false);
  AddAgent(10, true, "10013100000000010");
  EXPECT_EQ(manager->InitKjywrInfos(), 0);
  EXPECT_EQ(SwitchedCompanies(), std::vector<std::string>{"8"});
  EXPECT_EQ(global().current.get(), company.get());  // the record that was current is current again
  EXPECT_EQ(global().kjywrManager->Count("SaveAll"), 1);

  EXPECT_EQ(manager->InitKjywrInfos(), 0);  // reloads, refreshes nothing again
  EXPECT_EQ(SwitchedCompanies().size(), 1u);
  EXPECT_EQ(global().kjywrManager->Count("Reload"), 2);
}

TEST_F(DLBManagerTest, InitKjywrInfos_KORTEditionRefreshesNoAgentEvenLater) {
  AddAgent(8, true);
  global().sysConfig->Set("KORT", true);
  EXPECT_EQ(manager->InitKjywrInfos(), 0);
  // Agent 8 still qualifies once KORT is off, so the empty list below shows that the first call
  // used up the single refresh although it refreshed nothing.
  global().sysConfig->Set("KORT", false);
  EXPECT_EQ(manager->InitKjywrInfos(), 0);
  EXPECT_TRUE(SwitchedCompanies().empty());
  EXPECT_EQ(global().kjywrManager->Count("SaveAll"), 0);
  EXPECT_EQ(global().current.get(), company.get());
}

TEST_F(DLBManagerTest, ReSetDKDJGlobalVar_SwitchesTheRecordMonthTaxpayersAndTaxItems) {
  AddAgent(8, false, "10013100000000008");
  // Setup may already have written to the journal, so the test compares growth and not an absolute
  // size.
  const size_t refreshesBefore = global().taxItemJournal->size();
  EXPECT_EQ(manager->ReSetDKDJGlobalVar(8, false, nullptr), 0) << ErrorMsg();
  EXPECT_EQ(company->GetKJYWRID(), 8);
  EXPECT_EQ(company->GetKJYWRMC(), "乙8");
  EXPECT_EQ(global().current.get(), company.get());  // the same record object, now holding agent 8
  // The month's SB0603 record was opened for the agent and is current.
  EXPECT_EQ(Rows("SELECT 1 FROM SBZB WHERE KJYWRID=8 AND SDYF='202405' AND BBLB='SB0603'"), 1);
  ASSERT_TRUE(global().sbInfo->current);
  EXPECT_EQ(global().sbInfo->current->GetSDYF(), "202405");
  EXPECT_EQ(global().taxNsrManager->sdyf, "202405");
  EXPECT_GT(global().taxItemJournal->size(), refreshesBefore);
  // The second argument was false, so the platform keeps its own company. The next test passes
  // true and sees one switch to 8.
  EXPECT_TRUE(SwitchedCompanies().empty());
  EXPECT_FALSE(manager->GetBusy());
}

TEST_F(DLBManagerTest, ReSetDKDJGlobalVar_ExistingRecordShowsNoProgressAndSwitchesThePlatformWhenAsked) {
  AddAgent(8, false);
  // The month's row already exists, so nothing has to be opened and no progress view may be
  // created.
  Exec("INSERT INTO SBZB (KJYWRID, SDYF, BBLB, SBBZ) VALUES (8, '202405', 'SB0603', 0)");
  EXPECT_EQ(manager->ReSetDKDJGlobalVar(8, true, nullptr), 0) << ErrorMsg();
  EXPECT_TRUE(global().ui->progressViews.empty());
  EXPECT_EQ(SwitchedCompanies(), std::vector<std::string>{"8"});
  EXPECT_FALSE(manager->GetBusy());
}

TEST_F(DLBManagerTest, ReSetDKDJGlobalVar_MonthStillToDeclareIsOpenedInItsOtherFormToo) {
  AddAgent(8, false);
  // SBBZ is 3 here, where the test before had 0. The taxpayers' manager then ends on the month
  // written as 2024-05, and UpdateMonth has run once.
  Exec("INSERT INTO SBZB (KJYWRID, SDYF, BBLB, SBBZ) VALUES (8, '202405', 'SB0603', 3)");
  EXPECT_EQ(manager->ReSetDKDJGlobalVar(8, false, nullptr), 0) << ErrorMsg();
  EXPECT_EQ(global().taxNsrManager->sdyf, "2024-05");
  EXPECT_EQ(global().sbInfo->Count("UpdateMonth"), 1);
}

TEST_F(DLBManagerTest, ReSetDKDJGlobalVar_FailingSteps) {
  struct Case {
    const char* name;
    int kjywrid;
    // A plain function pointer, so the lambdas cannot capture anything and get the host and the
    // manager as arguments.
    void (*script)(vvhost::GlobalAccess&, vv::TDLBManager&);
    const char* message;  // the manager's reason afterwards
  } cases[] = {
      {"unknown agent", 99, [](vvhost::GlobalAccess&, vv::TDLBManager&) {}, "未找到扣缴义务人ID为99的企业。"},
      {"taxpayers cannot follow the month", 8,
       [](vvhost::GlobalAccess& g, vv::TDLBManager&) { g.taxNsrManager->setSDYFResult = 3; }, "更新纳税人所得月份失败！"},
      {"taxpayers cannot be loaded", 8,
       [](vvhost::GlobalAccess& g, vv::TDLBManager&) {
         // The manager passes on the reason found in the taxpayers' own error info, whereas a
         // refused month, the case above, gets a text of the manager's own.
         g.taxNsrManager->loadResult = 4;
         g.taxNsrManager->errorInfo->SetError(1, "纳税人加载失败。");
       },
       "纳税人加载失败。"},
      {"switched record cannot be stored", 8,
       [](vvhost::GlobalAccess& g, vv::TDLBManager& m) {
         m.SetDLBFlag(true);
         g.kjywrManager->store->saveResult = 6;
       },
       "扣缴义务人信息保存失败。"},
  };
  AddAgent(8, false);
  for (const Case& c : cases) {
    // Each case starts from agent 7 current, nothing scripted, no month opened.
    company->SetKJYWRID(7);
    ASSERT_EQ(company->LoadByKJYWRID(), 0);
    global().taxNsrManager->setSDYFResult = 0;
    global().taxNsrManager->loadResult = 0;
    global().kjywrManager->store->saveResult = 0;
    manager->SetDLBFlag(false);
    Exec("DELETE FROM SBZB");
    c.script(global(), *manager);
    EXPECT_EQ(manager->ReSetDKDJGlobalVar(c.kjywrid, false, nullptr), -1) << c.name;
    EXPECT_EQ(ErrorMsg(), c.message) << c.name;
    // The list of views is not cleared between cases, so each pass checks the views of the earlier
    // cases again.
    for (const ComPtr<vv::IProgressView>& view : global().ui->progressViews)
      EXPECT_FALSE(view->IsShown()) << c.name << ": a progress view was left open";
  }
}

TEST_F(DLBManagerTest, ReSetDKDJGlobalVar_UnknownAgentLeavesTheCurrentRecordAsItWas) {
  // The switch reuses the current record object, so the lookup of 99 has to fail before anything
  // is written into it. Id, serial and name are checked to catch a partial overwrite.
  EXPECT_EQ(manager->ReSetDKDJGlobalVar(99, false, nullptr), -1);
  EXPECT_EQ(company->GetKJYWRID(), 7);
  EXPECT_EQ(company->GetDJXH(), "10013100000000007");
  EXPECT_EQ(company->GetKJYWRMC(), "甲公司");
}

TEST_F(DLBManagerTest, GetKJYWRIDListOfBDNsr_AppendsTheAgentsOfTheMonthOnly) {
  // Agent 7 has two taxpayers in the month but must be listed once, and agent 9 has data only for
  // 202404.
  Exec("INSERT INTO nsrjcxxbdb (kjywrid, sdyf, nsrid) VALUES (7, '202405', 'a'), (7, '202405', 'b'), "
       "(8, '202405', 'c'), (9, '202404', 'd')");
  auto list = vv::Make<vvhost::StringList>();
  list->Add("kept");
  EXPECT_EQ(manager->GetKJYWRIDListOfBDNsr(list.get(), "202405"), 0) << ErrorMsg();
  // Skips the entry that was there before the call. The ids are sorted because the test does not
  // depend on the order of the rows.
  std::vector<std::string> ids(list->items.begin() + 1, list->items.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(list->items.front(), "kept");
  EXPECT_EQ(ids, (std::vector<std::string>{"7", "8"}));
  // A month text that is no month is a value, never part of the statement.
  EXPECT_EQ(manager->GetKJYWRIDListOfBDNsr(list.get(), "2024' OR '1'='1"), 0) << ErrorMsg();
  // Still kept, 7 and 8. Spliced into the SQL, the OR would have matched each row and lengthened
  // the list.
  EXPECT_EQ(list->Count(), 3);
}

}  // namespace
