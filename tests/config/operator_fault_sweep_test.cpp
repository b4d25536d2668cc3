// The operator record's saves with each write, truncate and sync failing in turn:
// the save answers its failure with a reason, the stored row (read through a fresh
// connection) is the old one or the new one whole, no transaction stays open, and
// the manager's own idea of whether the row exists matches the database.
#include <gtest/gtest.h>

#include <string>

#include "config/czy_xx_mgr_impl.h"
#include "hostapp/database.h"
#include "hostapp/password_encoder.h"
#include "hostapp/platform_manager.h"
#include "support/gbk.h"
#include "tests/common/faulty_vfs.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;
using vvtest::FaultRun;

constexpr const char* kKey = "fault-sweep-key";
constexpr int kIterations = 1000;  // the home's setting, lowered for speed

class OperatorFaultTest : public vvtest::FrameTest {
 protected:
  // A fresh database for each attempt, with the row stored when `stored`.
  void Fresh(bool stored) {
    path = dir.File("operator" + std::to_string(++attempts) + ".db");
    std::string error;
    db = vvhost::Database::Open(path, error);
    ASSERT_TRUE(db) << error;
    if (stored) {
      ComPtr<vv::IDBCommand> cmd = db->NewCommand(nullptr);
      ASSERT_TRUE(cmd->ExecSQL("INSERT INTO CZYXXB(XM, SJ, GW, SFQY) VALUES('张三', '13800138000', '03', 0)"));
    }
    auto platform = vv::Make<vvhost::PlatformManager>();
    platform->SetPasswordKey(kKey);
    platform->SetPasswordIterations(kIterations);
    host().Global().db = db;
    host().Global().platform = platform;
    manager = vv::Make<vv::TCZYManager>();
  }
  void TearDown() override {
    manager = nullptr;
    host().Global().db = nullptr;
    db = nullptr;
    FrameTest::TearDown();
  }
  std::string Name(const FaultRun& run) {
    return std::string(run.error == SQLITE_FULL ? "full disk" : "I/O error") + " at operation " +
           std::to_string(run.n);
  }
  void ExpectAnswered(const FaultRun& run, int result) {
    EXPECT_FALSE(db->InTransaction());
    if (result != 0) {
      EXPECT_FALSE(manager->GetLastError()->GetErrorMsg().empty());
    }
    if (!run.fired) {
      EXPECT_EQ(result, 0) << manager->GetLastError()->GetErrorMsg();
    }
  }

  vvtest::FaultyVfsScope faults;
  vvtest::TempDir dir;
  int attempts = 0;
  std::string path;
  ComPtr<vvhost::Database> db;
  ComPtr<vv::TCZYManager> manager;
};

TEST_F(OperatorFaultTest, SaveUserInfo_StoresTheOldRowOrTheNewOneWhole) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "update" : "insert");
    const int faulted = vvtest::SweepFaults(
        [&] {
          Fresh(stored);
          manager->SetXM("李四");
          manager->SetSJ("13900139000");
          manager->SetGW("财务主管");
        },
        [&] { return manager->SaveUserInfo(); },
        [&](const FaultRun& run, int result) {
          SCOPED_TRACE(Name(run));
          ExpectAnswered(run, result);
          vvtest::FreshConnection fresh(path);
          const std::string row = fresh.Column("SELECT XM || '/' || SJ FROM CZYXXB");
          const std::string old = stored ? "张三/13800138000" : "";
          EXPECT_EQ(row, result == 0 ? "李四/13900139000" : old);
          EXPECT_EQ(manager->RowExists(), !row.empty());
        });
    EXPECT_GT(faulted, 1);
  }
}

TEST_F(OperatorFaultTest, SavePassword_StoresTheOldPasswordOrTheNewOne) {
  const std::string encoded = vvhost::EncodePasswordBytes(kKey, vv::ToGbk("Abcdef12").bytes, kIterations);
  const int faulted = vvtest::SweepFaults(
      [&] { Fresh(true); },
      [&] { return manager->SavePassword("Abcdef12"); },
      [&](const FaultRun& run, int result) {
        SCOPED_TRACE(Name(run));
        ExpectAnswered(run, result);
        const std::string stored = vvtest::FreshConnection(path).Column("SELECT coalesce(MM, '') FROM CZYXXB");
        EXPECT_EQ(stored, result == 0 ? encoded : "");
      });
  EXPECT_GT(faulted, 1);
}

}  // namespace
