// The company record store's save with each write, truncate and sync failing in
// turn: the save answers False with a reason, the company tables (read through a
// fresh connection) hold the old rows or the new ones whole, and no transaction
// stays open.
#include <gtest/gtest.h>

#include <string>

#include "company/dkdj_manage_helper.h"
#include "hostapp/database.h"
#include "tests/common/faulty_vfs.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;
using vvtest::FaultRun;

// A save names SFSSGS and REGISTETIME in its KJYWRXXB statements, so without these columns it
// would fail even in a run without a fault.
constexpr const char* kRepairColumns =
    "ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0; ALTER TABLE KJYWRXXB ADD REGISTETIME DATETIME";
// Turns each row into one text led by its table, so both tables compare with a single literal. The
// coalesce matters because a NULL name would make the whole concatenation NULL.
constexpr const char* kTables =
    "SELECT 'main:' || KJYWRID || ':' || KJYWRBM || ':' || coalesce(KJYWRMC, '') FROM KJYWRXXB "
    "UNION ALL SELECT 'vice:' || KJYWRID || ':' || KJYWRBM FROM KJYWRXXBMFB ORDER BY 1";

class CompanySaveFaultTest : public vvtest::FrameTest {
 protected:
  // A fresh database for each attempt; with `stored`, company 1 is there already.
  void Fresh(bool stored) {
    // The counter gives each attempt its own file, so nothing a faulted attempt left on disk
    // reaches the next one.
    path = dir.File("companies" + std::to_string(++attempts) + ".db");
    std::string error;
    db = vvhost::Database::Open(path, error);
    ASSERT_TRUE(db) << error;
    host().Global().db = db;
    Exec(kRepairColumns);
    if (stored) {
      Exec("INSERT INTO KJYWRXXB (KJYWRID, KJYWRBM, KJYWRMC, YXBZ) VALUES (1, '91310000A001', '甲公司', 1);"
           "INSERT INTO KJYWRXXBMFB (KJYWRID, KJYWRBM, YXBZ) VALUES (1, '91310000A001', 1)");
    }
    // Dropping the old list makes LoadCompanies build a new one; the helper's source reads `all`
    // when called, so it hands out this attempt's list.
    all = nullptr;
    helper = vv::Make<vv::TDKDJManageHelper>([this] { return all; });
    ASSERT_TRUE(helper->LoadCompanies(all)) << helper->GetErrorInfo()->GetErrorMsg();
    record = host().Global().NewKjywrInfo();
    if (stored) record->AssignProps(all->Get(0).get());
    record->SetKJYWRID(stored ? 1 : 2);
    record->SetKJYWRBM(stored ? "91310000A001" : "91310000B002");
    record->SetKJYWRMC(stored ? "甲公司（新）" : "乙公司");
    record->SetValid(true);
  }
  void Exec(const std::string& sql) {
    ComPtr<vv::IDBCommand> cmd = db->NewCommand(nullptr);
    ASSERT_TRUE(cmd->ExecSQL(sql)) << cmd->GetLastError();
  }
  void TearDown() override {
    record = nullptr;
    all = nullptr;
    helper = nullptr;
    host().Global().db = nullptr;
    db = nullptr;
    FrameTest::TearDown();
  }

  // Declared first and so destroyed last of these members: the folder and the database go while
  // the fault scope still exists.
  vvtest::FaultyVfsScope faults;
  vvtest::TempDir dir;
  int attempts = 0;
  std::string path;
  ComPtr<vvhost::Database> db;
  ComPtr<vv::IKjywrInfos> all;
  ComPtr<vv::TDKDJManageHelper> helper;
  ComPtr<vv::IKjywrInfo> record;
};

TEST_F(CompanySaveFaultTest, SaveCompany_StoresTheOldRowsOrTheNewOnesWhole) {
  struct Case {
    const char* name;
    bool stored;
    const char* before;
    const char* after;
  } cases[] = {
      {"a new company", false, "", "main:2:91310000B002:乙公司,vice:2:91310000B002"},
      {"an update", true, "main:1:91310000A001:甲公司,vice:1:91310000A001",
       "main:1:91310000A001:甲公司（新）,vice:1:91310000A001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int faulted = vvtest::SweepFaults(
        [&] { Fresh(c.stored); }, [&] { return helper->SaveCompany(record.get()); },
        [&](const FaultRun& run, bool saved) {
          SCOPED_TRACE("fault at operation " + std::to_string(run.n));
          EXPECT_FALSE(db->InTransaction());
          if (!saved) {
            EXPECT_FALSE(helper->GetErrorInfo()->GetErrorMsg().empty());
          }
          // A run whose fault did not fire is an ordinary save and has to succeed. A fired fault
          // with a successful save is accepted too, provided the new rows are there.
          if (!run.fired) {
            EXPECT_TRUE(saved) << helper->GetErrorInfo()->GetErrorMsg();
          }
          // The answer picks the expected rows: for the update, False demands 甲公司 and True demands
          // 甲公司（新）. A mix of old and new matches neither.
          EXPECT_EQ(vvtest::FreshConnection(path).Column(kTables), saved ? c.after : c.before);
        });
    // Keeps the test from passing on a sweep that hit no operation of the save.
    EXPECT_GT(faulted, 1);
  }
}

}  // namespace
