// The database tuning file: enciphered SQL lines shipped in the application
// folder, applied when the user store asks for it or the company has many
// taxpayers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapp/base_funcs.h"
#include "tests/withholding/dkdj_manager_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks when ReSetDatabaseParams runs the shipped SQL, how far it gets and what it leaves behind.
// ShipFile enciphers the statements into Parameters.dat; a test then sets the SynchronousOFF flag
// or the number of taxpayers, makes the call and reads the outcome from sqlite_master, the flag,
// the debugger's lines and the Temp folder. Flag, taxpayer count and file are inputs of the call,
// so they have to be in place before it.
class DatabaseParamsTest : public vvtest::DKDJManagerTest {
 protected:
  // Writes the tuning file with lines, enciphered with key (the host's own by default).
  void ShipFile(const std::string& text, std::string key = "") {
    if (key.empty()) key = global().fileKey;
    const std::string plain = dir_.File("plain.sql");
    // Binary mode keeps the \r\n and \n endings as given, and the unnamed stream closes at the end
    // of the statement, so the text is complete on disk before it is enciphered.
    std::ofstream(plain, std::ios::binary) << text;
    const std::string folder = global().subAppInfo->GetAppDir() + "AppComs/DB/";
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(vvhost::EncryptFile(plain, folder + "Parameters.dat", key, error)) << error;
    fs::remove(plain);
  }
  std::string Flag() { return global().userConfig->ReadString("DBParameter", "SynchronousOFF", "0"); }
  void SetFlag(const std::string& v) { global().userConfig->WriteString("DBParameter", "SynchronousOFF", v); }
  // is_empty throws when Temp does not exist, so this relies on the host having made the folder.
  bool TempFolderEmpty() { return fs::is_empty(dir_.Path() / "Temp"); }
  bool IndexExists(const std::string& name) {
    return Rows("SELECT name FROM sqlite_master WHERE type='index' AND name='" + name + "'") == 1;
  }

  // Mixes CRLF, a blank line and LF: four line ends, but three statements to run.
  const std::string threeLines =
      "CREATE INDEX IF NOT EXISTS SBZB_SDYF ON SBZB (SDYF)\r\n"
      "\r\n"
      "CREATE INDEX IF NOT EXISTS SBCB_SDYF ON SBCB (SDYF)\n"
      "CREATE INDEX IF NOT EXISTS PZB_LXID ON PZB (LXID)\n";
};

TEST_F(DatabaseParamsTest, FlagOn_AppliesEveryLineAndDeletesThePlainCopy) {
  SetFlag("1");
  ShipFile(threeLines);
  manager->ReSetDatabaseParams();
  EXPECT_TRUE(IndexExists("SBZB_SDYF"));
  EXPECT_TRUE(IndexExists("SBCB_SDYF"));
  EXPECT_TRUE(IndexExists("PZB_LXID"));
  EXPECT_EQ(LogWs(), (std::vector<std::string>{"[存在数据库参数自定义文件，开始数据库参数修改。]",
                                               "[数据库性能参数修改成功。]"}));
  EXPECT_EQ(Flag(), "1");
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(DatabaseParamsTest, ManyTaxpayers_AppliesTheFileAndSetsTheFlag) {
  struct Case {
    const char* name;
    int taxpayers;
    bool applied;
  };
  // The two cases sit on either side of the limit: 20000 is not enough, 20001 is. The false case
  // has to come first, because both share one database and an index made by the first would still
  // be there.
  const Case cases[] = {{"20000 taxpayers", 20000, false}, {"20001 taxpayers", 20001, true}};
  ShipFile(threeLines);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFlag("0");
    global().taxNsrManager->FillNsrList(c.taxpayers);
    manager->ReSetDatabaseParams();
    EXPECT_EQ(IndexExists("SBZB_SDYF"), c.applied);
    EXPECT_EQ(Flag(), c.applied ? "1" : "0");
  }
}

// The flag asks for the tuning, so the missing file alone stops the run, before any deciphering is
// tried.
TEST_F(DatabaseParamsTest, NoFile_DoesNothing) {
  SetFlag("1");
  manager->ReSetDatabaseParams();
  EXPECT_TRUE(LogWs().empty());
  EXPECT_TRUE(Logs().empty());
  EXPECT_EQ(global().baseFuncs->Count("DecryptFile"), 0);
}

// Lines take effect one by one and the first failure ends the run: indexes one and two stay, line
// three is logged with its text, line four is never reached. The flag stays "0" because it is
// raised only after a complete run.
TEST_F(DatabaseParamsTest, FailingThirdLine_KeepsTheFirstTwoAndTheFlag) {
  global().taxNsrManager->FillNsrList(20001);
  ShipFile(
      "CREATE INDEX IF NOT EXISTS SBZB_SDYF ON SBZB (SDYF)\n"
      "CREATE INDEX IF NOT EXISTS SBCB_SDYF ON SBCB (SDYF)\n"
      "CREATE INDEX NO_SUCH ON NOSUCHTABLE (A)\n"
      "CREATE INDEX IF NOT EXISTS PZB_LXID ON PZB (LXID)\n");
  manager->ReSetDatabaseParams();
  EXPECT_TRUE(IndexExists("SBZB_SDYF"));
  EXPECT_TRUE(IndexExists("SBCB_SDYF"));
  EXPECT_FALSE(IndexExists("PZB_LXID"));
  EXPECT_EQ(Logs(), std::vector<std::string>{"数据库性能参数失败：CREATE INDEX NO_SUCH ON NOSUCHTABLE (A)"});
  EXPECT_EQ(Flag(), "0");
  EXPECT_TRUE(TempFolderEmpty());
}

// The wrong key has to show up while deciphering, before a line reaches the database, and the
// failed attempt may leave nothing in Temp either.
TEST_F(DatabaseParamsTest, FileOfAnotherKey_IsNotDecryptedAndNothingRuns) {
  SetFlag("1");
  ShipFile(threeLines, "some other key");
  manager->ReSetDatabaseParams();
  EXPECT_EQ(Logs(), std::vector<std::string>{"系统异常，解密数据库参数自定义文件失败！"});
  EXPECT_FALSE(IndexExists("SBZB_SDYF"));
  EXPECT_TRUE(TempFolderEmpty());
}

// Neither flag nor file is set up here, yet the call fails: with the flag off, the taxpayer
// manager is asked for before the missing file can end the run.
TEST_F(DatabaseParamsTest, HostWithoutTaxpayerManager_IsRecordedAsAnException) {
  global().taxNsrManager = nullptr;
  manager->ReSetDatabaseParams();
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  EXPECT_EQ(ErrorMsg(), "[TDKDJManager.ReSetDatabaseParams]宿主程序未提供纳税人管理接口。");
}

}  // namespace
