/*
 * Opens homes in temporary folders, attaches them to hosts and checks what lasts from one opening
 * to the next: settings, the file key, password encoding and the income month. The usual path is
 * Home::Open, then Attach or AttachStandalone, after which the host's GlobalAccess answers from
 * the home. Other tests cover homes that must be refused unchanged, file modes, waiting for a held
 * home, and hosts that run with no home.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/owner_files.h"
#include "hostapp/settings_store.h"
#include "tests/common/temp_dir.h"
#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

using vvtest::ModeOf;
using vvtest::ReadFile;

// A new home at dir whose password derivation runs few rounds: the count is the
// home's setting, read when the home is made.
void SeedFewRounds(const std::string& dir) {
  std::string error;
  // The folder has to exist before the settings file can be opened in it.
  ASSERT_TRUE(vvhost::MakeOwnerFolders(dir, error)) << error;
  auto stores = vvhost::SettingsStores::Open(dir + "/settings.db", error);
  ASSERT_TRUE(stores) << error;
  // Only settings.db is made here, not vvhost.db, so Home::Open still takes the home for a new one
  // and gives it keys.
  ASSERT_TRUE(stores->System().WriteString("Security", "PasswordIterations", "1000"));
}

TEST(HomeTest, AttachedHome_AnswersItsDatabaseFoldersSettingsAndAStableKey) {
  vvtest::TempDir dir;
  SeedFewRounds(dir.Path().string());
  std::string key;
  std::string encoded;
  {
    // Declared before home, so home is destroyed first at the closing brace. Both are gone before
    // the second opening below, which can then learn the values only from disk.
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
  // Written as DBParameter and SynchronousOFF, so section and key names must match without regard
  // to case. The default is "0", so "1" can only be the stored value.
  EXPECT_EQ(host.Global().userConfig->ReadString("dbparameter", "SYNCHRONOUSOFF", "0"), "1");
  EXPECT_TRUE(host.Global().sysConfig->IsKORT());
  EXPECT_EQ(host.Global().GetFileKey(), key);
  EXPECT_EQ(host.Global().platform->EncodePassword("abc123"), encoded)
      << "a password stored in one run must compare in the next";
}

TEST(HomeTest, NewHome_FoldersAreTheOwnersAndItsFilesOwnerOnly) {
  vvtest::TempDir parent;
  // Only the path is chosen here; Open has to create the folder itself, so the modes checked are
  // the ones it sets.
  const std::string dir = parent.File("home");
  std::string error;
  auto home = vvhost::Home::Open(dir, error);
  ASSERT_TRUE(home) << error;
  for (const char* folder : {"", "/App", "/Work", "/Upgrade", "/Temp", "/Common"})
    EXPECT_EQ(ModeOf(dir + folder), 0700u) << "folder " << folder;
  for (const char* file : {"/vvhost.db", "/settings.db"}) EXPECT_EQ(ModeOf(dir + file), 0600u) << file;
  // No count was seeded, so this is the default a new home writes for itself.
  EXPECT_EQ(home->Settings()->System().ReadString("Security", "PasswordIterations", ""), "600000");
}

// A home whose database exists gets no new keys: a settings file that is missing,
// empty, truncated or without the keys makes the home refused, and nothing in it
// changes; with the settings put back the home opens under its old keys.
TEST(HomeTest, ExistingDatabase_SettingsOrKeysMissingOrUnreadable_RefusedAndNothingChanged) {
  struct Case {
    const char* name;
    // Damages the settings file at the given path, after the home that made it is closed.
    std::function<void(const std::string& settings)> spoil;
    const char* reason;
  } const cases[] = {
      {"settings missing", [](const std::string& p) { fs::remove(p); }, "is missing"},
      {"settings empty", [](const std::string& p) { std::ofstream(p, std::ios::trunc); }, "is unreadable"},
      {"settings truncated",
       [](const std::string& p) {
         // Read before the stream below opens, because opening with trunc empties the file.
         const std::string head = ReadFile(p).substr(0, 100);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << head;
       },
       "is unreadable"},
      {"keys deleted",
       [](const std::string& p) {
         std::string error;
         auto stores = vvhost::SettingsStores::Open(p, error);
         ASSERT_TRUE(stores) << error;
         // The file stays readable and loses just its keys, so the refusal must name the missing
         // key rather than the file's state.
         ASSERT_TRUE(stores->System().EraseSection("Host"));
       },
       "Host/FileKey is missing"},
  };
  for (const Case& c : cases) {
    vvtest::TempDir dir;
    const std::string d = dir.Path().string();
    SeedFewRounds(d);
    std::string fileKey, encoded, error;
    {
      vvhost::Host host;
      auto home = vvhost::Home::Open(d, error);
      ASSERT_TRUE(home) << c.name << ": " << error;
      home->Attach(host.Global());
      fileKey = host.Global().GetFileKey();
      encoded = host.Global().platform->EncodePassword("Secret#1");
    }
    const std::string settings = d + "/settings.db";
    // Copied while no home is open, so the copy is complete and can be put back after the refusal.
    fs::copy_file(settings, d + "/kept.db");
    c.spoil(settings);
    // The marker stands for an absent file, so the comparison after Open also catches a settings
    // file made afresh in the "settings missing" case.
    const std::string spoilt = fs::exists(settings) ? ReadFile(settings) : "<none>";
    // The database bytes are compared too: a refused opening may not write to it.
    const std::string database = ReadFile(d + "/vvhost.db");

    EXPECT_FALSE(vvhost::Home::Open(d, error)) << c.name;
    EXPECT_NE(error.find(settings), std::string::npos) << c.name << ": the file is named: " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(fs::exists(settings) ? ReadFile(settings) : "<none>", spoilt) << c.name;
    EXPECT_EQ(ReadFile(d + "/vvhost.db"), database) << c.name;

    // Removing a path that does not exist is no error, so this also serves the case that deleted
    // the file.
    fs::remove(settings);
    fs::rename(d + "/kept.db", settings);
    vvhost::Host host;
    auto home = vvhost::Home::Open(d, error);
    ASSERT_TRUE(home) << c.name << ": " << error;
    home->Attach(host.Global());
    // The old key and the same encoding show that the refused attempt put no new keys in place.
    EXPECT_EQ(host.Global().GetFileKey(), fileKey) << c.name;
    EXPECT_EQ(host.Global().platform->EncodePassword("Secret#1"), encoded) << c.name;
  }
}

TEST(HomeTest, AHomeThatStandsAlready_ALinkOrAFileRefused_AFolderOpenToOthersClosed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& home)> make;
    // The text that follows the path in the error, so a plain file gives "the home <path> is no
    // folder".
    const char* refusal;  // "" when the home opens
  } cases[] = {
      {"a symbolic link to a folder",
       [](const fs::path& home) {
         fs::create_directory(home.parent_path() / "real");
         fs::create_directory_symlink(home.parent_path() / "real", home);
       },
       " is a symbolic link: a home must be a folder of its own"},
      {"a file", [](const fs::path& home) { std::ofstream(home) << "x"; }, " is no folder"},
      {"a folder open to others",
       [](const fs::path& home) {
         fs::create_directory(home);
         // Set explicitly, because the mode create_directory gives depends on the umask. Open must
         // narrow 0755 to 0700.
         fs::permissions(home, fs::perms(0755));
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vvtest::TempDir dir;
    const fs::path home = dir.Path() / "home";
    c.make(home);
    std::string error;
    std::unique_ptr<vvhost::Home> opened = vvhost::Home::Open(home.string(), error);
    // An empty refusal starts with the terminating zero, which selects the branch where the home
    // opens.
    if (*c.refusal) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, "the home " + home.string() + c.refusal);
      // Open must refuse before it creates anything, or the files would land in the link's target.
      EXPECT_FALSE(fs::exists(dir.Path() / "real" / "settings.db")) << "nothing made where the link points";
    } else {
      ASSERT_TRUE(opened) << error;
      EXPECT_EQ(ModeOf(home.string()), 0700u);
    }
  }
}

TEST(HomeTest, AHeldHome_ASecondHolderWaitsUntilTheFirstLetsGo) {
  vvtest::TempDir dir;
  const std::string home = dir.File("home");
  std::string error;
  // The callback runs only when another holder makes the caller wait, so here a call to it is a
  // failure.
  std::unique_ptr<vvhost::Home> first = vvhost::Home::OpenHeld(home, [] { ADD_FAILURE() << "no one held it"; }, error);
  ASSERT_TRUE(first) << error;
  std::promise<void> waiting;
  std::thread second([&] {
    std::string why;
    // Called on the second thread, and it may run only once per wait, since a second set_value on
    // the promise would throw.
    std::unique_ptr<vvhost::Home> held = vvhost::Home::OpenHeld(home, [&] { waiting.set_value(); }, why);
    EXPECT_TRUE(held) << why;
  });
  // The second says that it waits; once the first lets go it holds the home.
  waiting.get_future().wait();
  // Must come before the join: the second thread cannot finish while the first holder keeps the
  // home. Its own hold ends with the lambda, where held is destroyed.
  first.reset();
  second.join();
}

TEST(HomeTest, ANewStandaloneHome_HoldsTheSampleAgentsTaxpayerDataAndKeepsItsIncomeMonth) {
  vvtest::TempDir dir;
  SeedFewRounds(dir.Path().string());
  std::string error;
  {
    vvhost::Host host;
    std::unique_ptr<vvhost::Home> home = vvhost::Home::Open(dir.Path().string(), error);
    ASSERT_TRUE(home) << error;
    ASSERT_TRUE(home->AttachStandalone(host.Global(), error)) << error;
    EXPECT_EQ(home->IncomeMonth(), vvhost::kSampleIncomeMonth);
    vv::ComPtr<vv::IDBQuery> q = home->Db()->NewQuery(nullptr);
    // One row per agent and month, joined with slashes: "1/202406/3" is agent 1, month 202406,
    // three taxpayer rows.
    ASSERT_TRUE(q->OpenSQL("SELECT kjywrid || '/' || sdyf || '/' || count(*) FROM nsrjcxxbdb GROUP BY kjywrid, sdyf"));
    EXPECT_EQ(q->GetFields()->Get(0)->AsString(), "1/202406/3");
    // A month other than the 202406 of the sample rows, so the second opening can tell a kept
    // month from a fresh sample.
    ASSERT_TRUE(home->KeepIncomeMonth("202405", error)) << error;
  }
  vvhost::Host host;
  std::unique_ptr<vvhost::Home> again = vvhost::Home::Open(dir.Path().string(), error);
  ASSERT_TRUE(again) << error;
  ASSERT_TRUE(again->AttachStandalone(host.Global(), error)) << error;
  EXPECT_EQ(again->IncomeMonth(), "202405") << "kept, and not made again for a home that stands";
}

// Sets TMPDIR for the life of the guard.
class TmpdirGuard {
 public:
  explicit TmpdirGuard(const std::string& dir) {
    // The value is copied into a string because the setenv that follows may invalidate the pointer
    // getenv returned.
    if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpdirGuard() { had_ ? ::setenv("TMPDIR", old_.c_str(), 1) : ::unsetenv("TMPDIR"); }

 private:
  std::string old_;
  // Tells an unset TMPDIR from one set to an empty string, so the destructor removes the variable
  // only if it was not there before.
  bool had_ = false;
};

TEST(HomeTest, AHostGivenAHome_MakesNoTemporaryFolder_OneWithoutMakesItsOwnWhenAsked) {
  vvtest::TempDir dir, tmp;
  // Set after both folders exist, so dir is not counted inside tmp. The guard is also destroyed
  // before them, which restores TMPDIR before tmp is removed.
  TmpdirGuard guard(tmp.Path().string());
  // Counts the direct entries of tmp anew on each call.
  auto madeInTmp = [&] { return std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()); };
  {
    vvhost::Host host;
    std::string error;
    std::unique_ptr<vvhost::Home> home = vvhost::Home::Open(dir.File("home"), error);
    ASSERT_TRUE(home) << error;
    home->Attach(host.Global());
    // These getters are called for their side effect: without a home, asking for a folder may
    // create one, and with a home it must not.
    host.Global().subAppInfo->GetAppDir();
    host.Global().subAppInfo->GetClientDir();
    host.Global().baseFuncs->GetTempDir();
    EXPECT_EQ(madeInTmp(), 0);
  }
  {
    vvhost::Host host;
    EXPECT_EQ(madeInTmp(), 0) << "nothing made before a folder is asked for";
    const std::string app = host.Global().subAppInfo->GetAppDir();
    // rfind with position 0 matches only at the start, so this tests that the path begins with
    // tmp.
    EXPECT_EQ(app.rfind(tmp.Path().string(), 0), 0u) << app;
    EXPECT_EQ(madeInTmp(), 1);
  }
  EXPECT_EQ(madeInTmp(), 0) << "removed with the host";
}

TEST(HomeTest, WithoutAHome_SettingsLiveInMemory) {
  vvhost::Host host;
  vvhost::GlobalAccess& g = host.Global();
  // A host with no home starts from defaults, and a value written to it can be read back from the
  // same host.
  EXPECT_FALSE(g.sysConfig->IsKORT());
  EXPECT_EQ(g.userConfig->ReadString("DBParameter", "SynchronousOFF", "0"), "0");
  g.userConfig->WriteString("DBParameter", "SynchronousOFF", "1");
  EXPECT_EQ(g.userConfig->ReadString("DBParameter", "SynchronousOFF", "0"), "1");
}

TEST(HomeTest, InitEnvFailureAndStop_LeaveTheScriptedReasonInTheLastError) {
  for (int result : {-1, 3}) {
    // A new host for each result, so the last error of one round cannot satisfy the next. InitEnv
    // must return -1 and 3 unchanged and copy the scripted code and text into the last error both
    // times.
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
