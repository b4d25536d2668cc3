// Company registration by the withholding manager with each write, truncate and
// sync of the home's database failing in turn (a full disk, an I/O error): a new
// agent (its company rows and its rule files in one transaction) and an
// unregistered record registered again. After each failure the registration
// answers False with a reason, the database (read through a fresh connection)
// holds all of the registration or none of it, no transaction stays open, the
// host's company list holds the agent exactly when the tables do, and the current
// company is what the run type promises.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>

#include "tests/common/faulty_vfs.h"
#include "tests/common/fixed_clock.h"
#include "tests/common/portal_fixture.h"
#include "tests/withholding/dkdj_manager_fixture.h"

namespace {

using vv::ComPtr;
using vvtest::FaultRun;

constexpr int kPreviousId = 7;
constexpr const char* kPreviousCode = "91310000A001";
// The agent of the sample bureau's enterprise answer "one".
constexpr const char* kAgentCode = "91310000000000001X";

std::string Name(const FaultRun& run) {
  return std::string(run.error == SQLITE_FULL ? "full disk" : "I/O error") + " at operation " + std::to_string(run.n);
}

// Every property of the record that reads as text, as name=text lines.
std::string Props(vv::IKjywrInfo& record) {
  std::string out;
  for (int32_t i = 0; i < record.GetPropCount(); ++i) {
    try {
      out += record.GetPropName(i) + "=" + record.GetPropText(i) + "\n";
    } catch (const std::exception&) {
      // a property that has no text form
    }
  }
  return out;
}

class RegistrationFaultTest : public vvtest::DKDJManagerTest {
 protected:
  void SetUp() override {
    DKDJManagerTest::SetUp();
    const std::string bureau = vvhost::SampleBureauDir();
    global().netManager->answerFolders["6002"] = bureau + "6002/one";
    global().netManager->answerFolders["6021"] = bureau + "6021/sample";
    global().taxNetManager->answerFolders["6046"] = bureau + "6046/pass";
    global().sysConfig->Set("SBMMCheck", true);
    vvtest::AddPortal(*global().platform, "1001", kPreviousCode);
    global().platform->SetRegion("310101");
    // The client's current company is a record of its own, not a stored one.
    current = global().kjywrManager->NewKjywrInfo();
    global().SetCurrentKjywrInfo(current.get());
  }
  void TearDown() override {
    current = nullptr;
    DKDJManagerTest::TearDown();
  }

  void Exec(const std::string& sql) {
    ComPtr<vv::IDBCommand> command = db().NewCommand(nullptr);
    ASSERT_TRUE(command->ExecSQL(sql)) << sql << ": " << command->GetLastError();
  }
  // The tables without the agent's registration (its record unregistered when
  // `unregistered`), no rule files, the host's list read again, the previous
  // company current in the record and the portal.
  void Arrange(bool unregistered) {
    Exec("DELETE FROM PZB");
    Exec(std::string("DELETE FROM KJYWRXXB WHERE KJYWRBM = '") + kAgentCode + "'");
    Exec(std::string("DELETE FROM KJYWRXXBMFB WHERE KJYWRBM = '") + kAgentCode + "'");
    if (unregistered) {
      Exec(std::string("INSERT INTO KJYWRXXB (KJYWRID, KJYWRBM, NSRSBH, KJYWRMC, YXBZ) VALUES (5, '") + kAgentCode +
           "', '" + kAgentCode + "', '旧名称', 0)");
      Exec(std::string("INSERT INTO KJYWRXXBMFB (KJYWRID, KJYWRBM, YXBZ) VALUES (5, '") + kAgentCode + "', 0)");
    }
    ASSERT_EQ(global().kjywrManager->Reload(), 0);
    current->SetKJYWRID(kPreviousId);
    ASSERT_EQ(current->LoadByKJYWRID(), 0);
    ASSERT_TRUE(global().platform->SetCurrent(kPreviousCode));
    previous = Props(*current);
    manager->GetErrorInfo()->Clear();
    global().operLog.clear();
  }
  bool Register(vv::TRunType runType) {
    ComPtr<vv::IDKDJRegInfo> regInfo = manager->CreateRegInfo("");
    regInfo->SetRegMode(0);
    regInfo->SetText2(kAgentCode);
    regInfo->SetText3("新注册单位");
    regInfo->SetText5("Secret1");
    return manager->RegisteCompany(regInfo.get(), nullptr, runType);
  }
  std::string Snapshot() { return vvtest::FreshConnection(db().Path()).Snapshot(); }
  // The id the tables hold for the agent as a valid registration, or -1.
  int StoredId() {
    const std::string id = vvtest::FreshConnection(db().Path())
                               .Column(std::string("SELECT KJYWRID FROM KJYWRXXBMFB WHERE YXBZ = 1 AND KJYWRBM = '") +
                                       kAgentCode + "'");
    return id.empty() ? -1 : std::stoi(id);
  }
  // The id the host's list holds for the agent as a valid registration, or -1.
  int ListedId() {
    ComPtr<vv::IKjywrInfos> all = global().kjywrManager->GetAll();
    for (int i = 0; i < all->GetCount(); ++i) {
      ComPtr<vv::IKjywrInfo> record = all->Get(i);
      if (record->GetKJYWRBM() == kAgentCode && record->IsValid()) return record->GetKJYWRID();
    }
    return -1;
  }

  vvtest::FaultyVfsScope faults;
  vvtest::FixedClock clock{vv::EncodeDate(2024, 5, 20) + 0.25};
  ComPtr<vv::IKjywrInfo> current;
  std::string previous;
};

TEST_F(RegistrationFaultTest, RegisteCompany_StoresAllOfTheRegistrationOrNone) {
  struct Case {
    const char* name;
    bool unregistered;  // an unregistered record of the number is there
    vv::TRunType runType;
    int id;  // the agent's id once registered
  } cases[] = {
      {"a new agent while running", false, vv::rtRun, 8},
      {"a new agent at login", false, vv::rtLogIn, 8},
      {"an unregistered record again while running", true, vv::rtRun, 5},
      {"an unregistered record again at login", true, vv::rtLogIn, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A clean run gives the database before and after the registration.
    Arrange(c.unregistered);
    const std::string before = Snapshot();
    ASSERT_TRUE(Register(c.runType)) << manager->GetErrorInfo()->GetErrorMsg();
    const std::string after = Snapshot();
    const std::string registered = Props(*current);
    ASSERT_NE(before, after);
    ASSERT_EQ(StoredId(), c.id);
    EXPECT_EQ(vvtest::FreshConnection(db().Path()).Column("SELECT count(*) FROM PZB WHERE KJYWRID = " + std::to_string(c.id)),
              "21");

    const int faulted = vvtest::SweepFaults(
        [&] { Arrange(c.unregistered); }, [&] { return Register(c.runType); },
        [&](const FaultRun& run, bool result) {
          SCOPED_TRACE(Name(run));
          vvtest::ExpectAllOrNothing(run, result, before, after, Snapshot(), manager->GetErrorInfo()->GetErrorMsg(), db());
          // The host's list follows the tables.
          const int stored = StoredId();
          EXPECT_EQ(stored, result ? c.id : -1);
          EXPECT_EQ(ListedId(), stored);
          // The operation log tells of a registration that stands, and of no other.
          EXPECT_EQ(global().operLog.size(), result ? 1u : 0u);
          // While running the previous company comes back whatever happened; a
          // registration at login leaves the registered agent current.
          if (c.runType == vv::rtRun) {
            EXPECT_EQ(Props(*current), previous);
            EXPECT_EQ(global().platform->GetCurrentSWDJZH(), kPreviousCode);
          } else if (result) {
            EXPECT_EQ(Props(*current), registered);
          }  // of a failed one at login nothing is promised for the current record
        });
    EXPECT_GT(faulted, 20);
  }
}

}  // namespace
