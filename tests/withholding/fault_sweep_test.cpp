// Every withholding road that writes, with each of its writes, truncates and syncs
// failing in turn (a full disk, an I/O error): the road answers its failure with a
// reason, the database (read through a fresh connection) holds all of the road's
// change or none, no transaction stays open, and what the library and the host
// hold in memory matches the database.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/error_info.h"
#include "hostapp/database.h"
#include "hostapp/db_upgrade_service.h"
#include "hostapp/home.h"
#include "tests/common/faulty_vfs.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "withholding/db_upgrade.h"
#include "withholding/revenue_info.h"

namespace {

using vv::ComPtr;
using vvtest::FaultRun;

// Codes other than SQLITE_FULL are worded as an I/O error. The operation number tells which run of
// the sweep a failed expectation belongs to.
std::string Name(const FaultRun& run) {
  return std::string(run.error == SQLITE_FULL ? "full disk" : "I/O error") + " at operation " + std::to_string(run.n);
}

// --- the rule files ---------------------------------------------------------------------

class RuleFilesFaultTest : public vvtest::FrameTest {
 protected:
  // Members are destroyed in reverse order, so dir goes before faults.
  vvtest::FaultyVfsScope faults;
  vvtest::TempDir dir;
};

TEST_F(RuleFilesFaultTest, SaveRuleFiles_WritesAllOrNone) {
  // The callbacks of the sweep share these by reference: the first fills them anew, the second
  // saves the list, the third inspects the file at path.
  ComPtr<vvhost::Database> db;
  ComPtr<vv::IRevenueInfos> list;
  std::string path;
  int attempt = 0;
  const int faulted = vvtest::SweepFaults(
      [&] {
        // The counter gives each arrangement its own file (rules1.db, rules2.db), so rows saved in
        // one run can't be counted in the next.
        path = dir.File("rules" + std::to_string(++attempt) + ".db");
        std::string error;
        db = vvhost::Database::Open(path, error);
        ASSERT_TRUE(db) << error;
        host().Global().db = db;
        host().Global().current = host().Global().kjywrManager->AddCompany(5, "A001", "甲公司");
        list = vv::Make<vv::TRevenueInfos>();
        for (const char* lxid : {"1001", "1002", "1003"}) {
          ComPtr<vv::IRevenueInfo> item = list->Add(std::string("规则") + lxid);
          item->SetLXID(lxid);
          item->SetMD5BM(std::string("d") + lxid);
          item->SetNewGXSJ(vv::EncodeDate(2024, 1, 1));
          item->SetXMLWJ(std::string(3000, 'x').c_str());  // rows that take pages of their own
        }
      },
      [&] { return list->SaveRuleFiles(""); },
      [&](const FaultRun& run, int result) {
        SCOPED_TRACE(Name(run));
        EXPECT_FALSE(db->InTransaction());
        // Three rules were put in the list, so a count of 1 or 2 would be a partial save.
        const std::string rows = vvtest::FreshConnection(path).Column("SELECT count(*) FROM PZB");
        EXPECT_EQ(rows, result == 0 ? "3" : "0");
        if (result != 0) {
          EXPECT_EQ(result, -1);
          EXPECT_FALSE(list->GetErrorInfo()->GetErrorMsg().empty());
        }
        // A run whose fault fired may still return 0, provided the three rows are there. One where
        // nothing fired has no excuse to fail.
        if (!run.fired) {
          EXPECT_EQ(result, 0);
        }
      });
  // Guards against an empty sweep: if hardly any operation had been failed, the expectations above
  // would prove little.
  EXPECT_GT(faulted, 2);
  // The local db goes at the end of the test body, so with this reference dropped neither outlives
  // the fixture's faults and dir.
  host().Global().db = nullptr;
}

// --- deleting a month's declarations ---------------------------------------------------

class DeclarationFaultTest : public vvtest::DKDJManagerTest {
 protected:
  vvtest::FaultyVfsScope faults;
};

TEST_F(DeclarationFaultTest, DelDeclareDatas_DeletesAllOrNoneAndTheHostsListFollows) {
  vvhost::SBInfo& sb = *global().sbInfo;
  ComPtr<vvhost::DeclareInfo> apr603;
  const std::string path = db().Path();
  const int faulted = vvtest::SweepFaults(
      [&] {
        ComPtr<vv::IDBCommand> cmd = db().NewCommand(nullptr);
        // One database serves the whole sweep, and a run leaves two records or three depending on
        // its outcome. Rows and the list in memory are therefore both emptied before the three
        // records are stored again.
        ASSERT_TRUE(cmd->ExecSQL("DELETE FROM SBCB; DELETE FROM SBZB")) << cmd->GetLastError();
        sb.infos->records.clear();
        ComPtr<vvhost::DeclareInfo> may603 = sb.AddStored("202405", "SB0603", {"0101", "0102", "0400"});
        // This is the record to delete: one SBZB row and three SBCB rows. Its neighbours share
        // either the form (202405, SB0603) or the month (202404, SB0611), so a delete that matches
        // on one of the two alone would show in the total.
        apr603 = sb.AddStored("202404", "SB0603", {"0101", "0102", "0400"});
        sb.AddStored("202404", "SB0611", {"1100"});
        sb.sdyf = "202405";
        sb.current = may603;
      },
      [&] { return manager->DelDeclareDatas(apr603.get(), "", nullptr); },
      [&](const FaultRun& run, int result) {
        SCOPED_TRACE(Name(run));
        EXPECT_FALSE(db().InTransaction());
        vvtest::FreshConnection fresh(path);
        const std::string records = fresh.Column("SELECT count(*) FROM SBZB WHERE SDYF='202404' AND BBLB='SB0603'");
        const std::string items = fresh.Column("SELECT count(*) FROM SBCB WHERE SDYF='202404' AND BBLB='SB0603'");
        // Records and items are compared as one text: 0/0 is a full delete, 1/3 an untouched
        // record, and a mix such as 0/3 or 1/0 is half a delete.
        if (result == 0) {
          EXPECT_EQ(records + "/" + items, "0/0");
        } else {
          EXPECT_EQ(result, -1);
          EXPECT_EQ(records + "/" + items, "1/3");
          EXPECT_FALSE(ErrorMsg().empty());
        }
        EXPECT_EQ(fresh.Column("SELECT count(*) FROM SBZB"), result == 0 ? "2" : "3");
        // The host's list holds exactly the stored records.
        EXPECT_EQ(static_cast<int>(sb.infos->records.size()), std::stoi(fresh.Column("SELECT count(*) FROM SBZB")));
        // Equal sizes would also hold if the wrong entry had left the list, so the record itself
        // is looked up.
        EXPECT_EQ(sb.infos->IndexOf(apr603.get()) >= 0, records == "1");
        if (!run.fired) {
          EXPECT_EQ(result, 0) << ErrorMsg();
        }
      });
  EXPECT_GT(faulted, 2);
}

// --- the upgrade and the one-time repair -----------------------------------------------

class UpgradeFaultTest : public vvtest::FrameTest {
 protected:
  void TearDown() override {
    // The host's reference to the database and then the home are released before FrameTest takes
    // its own setup down.
    host().Global().db = nullptr;
    home.reset();
    FrameTest::TearDown();
  }
  // A fresh home whose upgrade folder holds the sample scripts: a copy of one made
  // once, which is much faster than making each anew.
  void Fresh() {
    home.reset();
    host().Global().db = nullptr;
    const std::string pristine = dir.File("pristine");
    std::string error;
    // Built on the first call only. The test calls Fresh once before its sweep, so the swept runs
    // just copy.
    if (!std::filesystem::exists(pristine)) {
      std::unique_ptr<vvhost::Home> made = vvhost::Home::Open(pristine, error);
      ASSERT_TRUE(made) << error;
      made->Attach(host().Global());
      ASSERT_TRUE(vvhost::InstallSampleUpgradeScripts(host().Global().subAppInfo->GetUpgradeDir(),
                                                      host().Global().fileKey, dir.File("tmp"), error))
          << error;
      // Drops the host's reference; made goes out of scope right after, so neither holds the
      // pristine home while its folder is copied.
      host().Global().db = nullptr;
    }
    const std::string copy = dir.File("home" + std::to_string(++attempts));
    std::filesystem::copy(pristine, copy, std::filesystem::copy_options::recursive);
    home = vvhost::Home::Open(copy, error);
    ASSERT_TRUE(home) << error;
    home->Attach(host().Global());
    host().Global().subAppInfo->version = "2.2.0";
  }
  std::string Snapshot() { return vvtest::FreshConnection(home->Db()->Path()).Snapshot(); }

  vvtest::FaultyVfsScope faults;
  vvtest::TempDir dir;
  int attempts = 0;
  std::unique_ptr<vvhost::Home> home;
};

TEST_F(UpgradeFaultTest, ExecuteDBUpgrade_AnyFailure_IsReportedAndTheNextRunEndsWhereACleanOneDoes) {
  // An upgrade with no sweep running gives the reference state that later runs are compared with.
  Fresh();
  ComPtr<vv::IErrorInfo> errorInfo = vv::NewErrorInfo();
  ASSERT_TRUE(vv::TDKDJDBUpgrade(errorInfo).ExecuteDBUpgrade()) << errorInfo->GetErrorMsg();
  const std::string clean = Snapshot();
  ASSERT_NE(clean.find("PZB_NEW"), std::string::npos) << "the repair ran";

  const int faulted = vvtest::SweepFaults(
      [&] {
        Fresh();
        errorInfo = vv::NewErrorInfo();
      },
      [&] { return vv::TDKDJDBUpgrade(errorInfo).ExecuteDBUpgrade(); },
      [&](const FaultRun& run, bool upgraded) {
        SCOPED_TRACE(Name(run));
        EXPECT_FALSE(home->Db()->InTransaction());
        // A run that hit a fault may still report success; only a false result must bring a
        // reason.
        if (!upgraded) {
          EXPECT_FALSE(errorInfo->GetErrorMsg().empty());
        }
        if (!run.fired) {
          EXPECT_TRUE(upgraded) << errorInfo->GetErrorMsg();
        }
        // Nothing half-done stands in the way: the next run ends where a clean run does.
        EXPECT_TRUE(vv::TDKDJDBUpgrade(errorInfo).ExecuteDBUpgrade()) << errorInfo->GetErrorMsg();
        // This also covers runs whose first upgrade succeeded: a second one must change nothing.
        // The comparison spans different homes, so the snapshot must not hold anything that varies
        // from one home or run to another.
        EXPECT_EQ(Snapshot(), clean);
      });
  EXPECT_GT(faulted, 2);
}

}  // namespace
