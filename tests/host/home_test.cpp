#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostapp/home.h"
#include "hostapp/host.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(HomeTest, AttachedHome_AnswersItsDatabaseFoldersSettingsAndAStableKey) {
  vvtest::TempDir dir;
  std::string key;
  std::string encoded;
  {
    vvhost::Host host;
    std::string error;
    auto home = vvhost::Home::Open(dir.Path().string(), error);
    ASSERT_TRUE(home) << error;
    vvhost::GlobalAccess& g = host.Global();
    home->Attach(g);
    EXPECT_TRUE(g.GetDBMechanism()->TableExists("SBZB"));
    const std::string base = dir.Path().string() + "/";
    EXPECT_EQ(g.subAppInfo->GetAppDir(), base + "App/");
    EXPECT_EQ(g.subAppInfo->GetWorkDir(), base + "Work/");
    EXPECT_EQ(g.subAppInfo->GetUpgradeDir(), base + "Upgrade/");
    EXPECT_TRUE(fs::is_directory(base + "Upgrade"));
    EXPECT_EQ(g.baseFuncs->GetTempDir(), base + "Temp/");

    g.userConfig->WriteString("DBParameter", "SynchronousOFF", "1");
    g.sysConfig->Set("KORT", true);
    key = g.GetFileKey();
    EXPECT_GE(key.size(), 32u);
    encoded = g.platform->EncodePassword("abc123");
    EXPECT_FALSE(encoded.empty());
  }
  vvhost::Host host;
  std::string error;
  auto home = vvhost::Home::Open(dir.Path().string(), error);
  ASSERT_TRUE(home) << error;
  home->Attach(host.Global());
  EXPECT_EQ(host.Global().userConfig->ReadString("dbparameter", "SYNCHRONOUSOFF", "0"), "1");
  EXPECT_TRUE(host.Global().sysConfig->IsKORT());
  EXPECT_EQ(host.Global().GetFileKey(), key);
  EXPECT_EQ(host.Global().platform->EncodePassword("abc123"), encoded)
      << "a password stored in one run must compare in the next";
}

TEST(HomeTest, WithoutAHome_SettingsLiveInMemory) {
  vvhost::Host host;
  vvhost::GlobalAccess& g = host.Global();
  EXPECT_FALSE(g.sysConfig->IsKORT());
  EXPECT_EQ(g.userConfig->ReadString("DBParameter", "SynchronousOFF", "0"), "0");
  g.userConfig->WriteString("DBParameter", "SynchronousOFF", "1");
  EXPECT_EQ(g.userConfig->ReadString("DBParameter", "SynchronousOFF", "0"), "1");
}

TEST(HomeTest, InitEnvFailureAndStop_LeaveTheScriptedReasonInTheLastError) {
  for (int result : {-1, 3}) {
    vvhost::Host host;
    vvhost::GlobalAccess& g = host.Global();
    g.initEnvResult = result;
    g.initEnvError = {7, "环境不可用"};
    EXPECT_EQ(g.InitEnv("A=1;"), result);
    EXPECT_EQ(g.GetLastError()->GetErrorCode(), 7);
    EXPECT_EQ(g.GetLastError()->GetErrorMsg(), "环境不可用");
  }
}

}  // namespace
