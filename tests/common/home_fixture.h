// A fresh host on a temporary home (real SQLite database, settings file and
// folders) with the library's frame loaded in-process over it: what the tests of
// the roads that store something stand on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/com.h"
#include "hostapp/home.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"

namespace vvtest {

class HomeTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    std::string error;
    home_ = vvhost::Home::Open(dir_.Path().string(), error);
    ASSERT_TRUE(home_) << error;
    home_->Attach(global());
  }

  vvhost::GlobalAccess& global() { return host().Global(); }
  vvhost::PlatformManager& platform() { return *global().platform; }
  vvhost::Database& db() { return *home_->Db(); }
  // Runs sql on the home's database.
  void Exec(const std::string& sql) {
    vv::ComPtr<vv::IDBCommand> command = db().NewCommand(nullptr);
    ASSERT_TRUE(command->ExecSQL(sql)) << command->GetLastError();
  }
  // The number of rows the query answers.
  int Rows(const std::string& sql) {
    vv::ComPtr<vv::IDBQuery> query = db().NewQuery(nullptr);
    EXPECT_TRUE(query->OpenSQL(sql)) << query->GetLastError();
    return query->RecordCount();
  }

  TempDir dir_;
  std::unique_ptr<vvhost::Home> home_;
};

}  // namespace vvtest
