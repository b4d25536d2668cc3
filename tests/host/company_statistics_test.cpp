// The planner's statistics of the company tables follow their size: a home
// analysed at its first start with one company, then grown, is analysed again
// when the host opens it or reads its companies, so that the company load finds
// each registration's company through the index instead of scanning the table
// for every row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/company_fields.h"
#include "hostapp/database.h"
#include "hostapp/kjywr_info.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;

// Companies from..to, one registration each.
std::string Companies(int from, int to) {
  const std::string range = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) +
                            " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(to) + ") ";
  return range + "INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC) SELECT i, 'C' || i, '企业' || i FROM n; " + range +
         "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) SELECT i, 'C' || i, 1 FROM n";
}

class CompanyStatisticsTest : public ::testing::Test {
 protected:
  ComPtr<vvhost::Database> Open() {
    std::string error;
    ComPtr<vvhost::Database> db = vvhost::Database::Open(dir.File("home.db"), error);
    EXPECT_TRUE(db) << error;
    return db;
  }
  static void Exec(vvhost::Database& db, const std::string& sql) {
    ComPtr<vv::IDBCommand> c = db.NewCommand(nullptr);
    ASSERT_TRUE(c->ExecSQL(sql)) << c->GetLastError();
  }
  // The rows sqlite_stat1 records for KJYWRXXB ("" when none).
  static std::string Stored(vvhost::Database& db) {
    ComPtr<vv::IDBQuery> q = db.NewQuery(nullptr);
    if (!q->OpenSQL("SELECT stat FROM sqlite_stat1 WHERE tbl = 'KJYWRXXB'") || q->Eof()) return "";
    return q->GetFields()->Get(0)->AsString();
  }
  // How the company load finds each registration's company.
  static std::string PlanOfTheCompanyRow(vvhost::Database& db) {
    ComPtr<vv::IDBQuery> q = db.NewQuery(nullptr);
    EXPECT_TRUE(q->OpenSQL(std::string("EXPLAIN QUERY PLAN ") + vv::kLoadCompaniesSQL)) << q->GetLastError();
    for (; !q->Eof(); q->Next()) {
      const std::string detail = q->GetFields()->FieldByName("detail")->AsString();
      if (detail.find(" t2") != std::string::npos) return detail;
    }
    return "";
  }

  vvtest::TempDir dir;
};

TEST_F(CompanyStatisticsTest, GrownHome_AnalysedAgainBeforeItsCompaniesAreRead) {
  struct Case {
    const char* name;
    bool analysedAtStart;  // the first start's ANALYZE ran with the home's one company
    int grownTo;
    bool reopened;       // the next run opens the home; else this one reads its companies
    const char* stored;  // what sqlite_stat1 records for KJYWRXXB then
    bool byIndex;        // the load finds each company row through the index
  };
  const Case cases[] = {
      {"grown to 10,000, the next run", true, 10000, true, "10000 1", true},
      {"grown to 10,000, the host reads its companies", true, 10000, false, "10000 1", true},
      // Statistics a little behind stay: so few rows are read fast by any plan.
      {"grown by fewer than 100", true, 99, true, "1 1", false},
      {"never analysed: the planner takes the tables for large", false, 10000, true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<vvhost::Database> db = Open();
    Exec(*db, Companies(1, 1));
    if (c.analysedAtStart) Exec(*db, "ANALYZE");
    Exec(*db, Companies(2, c.grownTo));
    if (c.reopened) {
      db = nullptr;
      db = Open();
    } else {
      auto manager = vv::Make<vvhost::KjywrInfoManager>();
      manager->UseDatabase([&] { return ComPtr<vv::IDBMechanism>(db); });
      ASSERT_EQ(manager->GetAll()->GetCount(), c.grownTo) << manager->LastError();
    }
    EXPECT_EQ(Stored(*db), c.stored);
    if (c.byIndex) {
      EXPECT_EQ(PlanOfTheCompanyRow(*db).rfind("SEARCH t2 USING INDEX sqlite_autoindex_KJYWRXXB_1 (KJYWRBM=?)", 0), 0u)
          << PlanOfTheCompanyRow(*db);
    }
    db = nullptr;
    std::filesystem::remove(dir.File("home.db"));
  }
}

// The old statistics alone, as a home had them before: the load scans the
// company table for every registration.
TEST_F(CompanyStatisticsTest, StatisticsOfOneCompany_ScanTheCompanyTableForEveryRow) {
  ComPtr<vvhost::Database> db = Open();
  Exec(*db, Companies(1, 1));
  Exec(*db, "ANALYZE");
  Exec(*db, Companies(2, 10000));
  EXPECT_EQ(Stored(*db), "1 1");
  EXPECT_EQ(PlanOfTheCompanyRow(*db), "SCAN t2 LEFT-JOIN");
  EXPECT_TRUE(db->RefreshCompanyStatistics());
  EXPECT_EQ(Stored(*db), "10000 1");
  EXPECT_EQ(PlanOfTheCompanyRow(*db).rfind("SEARCH t2 USING INDEX", 0), 0u) << PlanOfTheCompanyRow(*db);
}

}  // namespace
