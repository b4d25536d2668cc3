// Company registration through the company manager with each write, truncate and
// sync of the home's database failing in turn (a full disk, an I/O error): a new
// company, and an unregistered earlier record taken up again. After each failure
// the registration answers no company with a reason, the company tables (read
// through a fresh connection) hold all of the registration or none of it, no
// transaction stays open, the manager's and the host's company lists hold the
// company as registered exactly when the tables do, and the current company is
// the one before.
#include <gtest/gtest.h>

#include <string>

#include "company/dkdj_company_mgr_impl.h"
#include "tests/common/faulty_vfs.h"
#include "tests/common/fixed_clock.h"
#include "tests/common/repaired_tables.h"
#include "tests/company/company_fixture.h"

namespace {

using vv::ComPtr;
using vvtest::FaultRun;

// The company of the sample bureau's answer "one".
constexpr const char* kSampleCode = "91310000000000001X";

std::string Name(const FaultRun& run) {
  return std::string(run.error == SQLITE_FULL ? "full disk" : "I/O error") + " at operation " + std::to_string(run.n);
}

class CompanyRegisterFaultTest : public vvtest::ManagerHomeTest {
 protected:
  void SetUp() override {
    ManagerHomeTest::SetUp();
    if (HasFatalFailure()) return;
    global().sysConfig->Set("SBMMCheck", true);
    MakeCurrentRecord("CURRENT");
    vvhost::JsonService::Script script;
    script.answer = "one";
    global().jsonService->scripts["J034"] = script;
  }

  // Another company registered; with `earlier`, an unregistered record of the
  // sample company under id 4. The host's list read again and a new manager
  // loading its own.
  void Arrange(bool earlier) {
    Exec("DELETE FROM KJYWRXXB; DELETE FROM KJYWRXXBMFB");
    Exec("INSERT INTO KJYWRXXB (KJYWRID, KJYWRBM, KJYWRMC, NSRSBH, YXBZ) VALUES (2, '91330200B002', '乙', "
         "'91330200B002', 1); INSERT INTO KJYWRXXBMFB (KJYWRID, KJYWRBM, YXBZ) VALUES (2, '91330200B002', 1)");
    if (earlier) {
      Exec(std::string("INSERT INTO KJYWRXXB (KJYWRID, KJYWRBM, KJYWRMC, NSRSBH, DJXH, YXBZ, SBMS) VALUES (4, '") +
           kSampleCode + "', '旧', '" + kSampleCode + "', '10113100000000000001', 0, 1);" +
           "INSERT INTO KJYWRXXBMFB (KJYWRID, KJYWRBM, SBMS, YXBZ) VALUES (4, '" + kSampleCode + "', 1, 0)");
    }
    ASSERT_EQ(global().kjywrManager->Reload(), 0);
    MakeManager();
    ASSERT_TRUE(mgr->GetAllCompanies());
    global().operLog.clear();
  }
  ComPtr<vv::IKjywrInfo> Register() {
    ComPtr<vv::IDKDJRegisteInfo> info = mgr->NewRegisteInfo();
    info->SetKJYWRBM(kSampleCode);
    info->SetRegisteMode(0);
    info->SetPassword("Secret1");
    ComPtr<vv::IKjywrInfo> company;
    mgr->RegisteCompany(info.get(), nullptr, company);
    return company;
  }
  std::string Snapshot() { return vvtest::FreshConnection(db().Path()).Snapshot(); }
  // The id the tables hold for the sample company as a valid registration, or -1.
  int StoredId() {
    const std::string id = vvtest::FreshConnection(db().Path())
                               .Column(std::string("SELECT KJYWRID FROM KJYWRXXBMFB WHERE YXBZ = 1 AND KJYWRBM = '") +
                                       kSampleCode + "'");
    return id.empty() ? -1 : std::stoi(id);
  }
  // The id a list holds for the sample company as a valid registration, or -1.
  static int ValidIdIn(vv::IKjywrInfos* list) {
    for (int i = 0; list && i < list->GetCount(); ++i) {
      ComPtr<vv::IKjywrInfo> record = list->Get(i);
      if (record->GetKJYWRBM() == kSampleCode && record->IsValid()) return record->GetKJYWRID();
    }
    return -1;
  }

  vvtest::FaultyVfsScope faults;
  vvtest::FixedClock clock{vv::EncodeDate(2024, 5, 20) + 0.25};
};

TEST_F(CompanyRegisterFaultTest, RegisteCompany_StoresTheCompanyWholeOrNotAtAll) {
  struct Case {
    const char* name;
    bool earlier;
    int id;  // the company's id once registered
  } cases[] = {
      {"a new company", false, 3},
      {"an unregistered earlier record taken up again", true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A clean run gives the database before and after the registration.
    Arrange(c.earlier);
    const std::string before = Snapshot();
    ASSERT_TRUE(Register()) << mgr->GetErrorInfo()->GetErrorMsg();
    const std::string after = Snapshot();
    ASSERT_NE(before, after);
    ASSERT_EQ(StoredId(), c.id);

    const int faulted = vvtest::SweepFaults(
        [&] { Arrange(c.earlier); }, [&] { return Register(); },
        [&](const FaultRun& run, const ComPtr<vv::IKjywrInfo>& company) {
          SCOPED_TRACE(Name(run));
          const bool registered = company != nullptr;
          vvtest::ExpectAllOrNothing(run, registered, before, after, Snapshot(), mgr->GetErrorInfo()->GetErrorMsg(), db());
          // The manager's list and the host's follow the tables.
          const int stored = StoredId();
          EXPECT_EQ(stored, registered ? c.id : -1);
          EXPECT_EQ(ValidIdIn(mgr->GetAllCompanies().get()), stored);
          EXPECT_EQ(ValidIdIn(global().kjywrManager->GetAll().get()), stored);
          // The operation log tells of a registration that stands, and of no other.
          EXPECT_EQ(global().operLog.size(), registered ? 1u : 0u);
          // The declaration-password check put the current company back.
          EXPECT_EQ(global().current->GetKJYWRBM(), "CURRENT");
        });
    EXPECT_GT(faulted, 2);
  }
}

}  // namespace
