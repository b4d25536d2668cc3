// vvhost killed at any moment of a road that writes: the home's database stays
// sound, the company, its rule files and its approved groups are all as before
// the road or all as after it, or after one of its logical changes (the company
// update's one known half state among them, which its next run repairs), the
// shared company file is never torn, and the next run of the same road succeeds
// and leaves no temporary behind.
//
// The child runs under ptrace with a seccomp filter that stops it before each
// call that changes a file (open, write, sync, truncate, rename, unlink, mkdir).
// A full run counts those calls; each trial then kills the child with SIGKILL
// just before the n-th of them, n taken from a seeded spread over the count and
// from the renames (a temporary stands complete before each), so that a failing
// moment repeats and its number is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kVvhost = VV_VVHOST_PATH;
constexpr const char* kCompany = "91310000000000001X";
constexpr int kKillsPerRoad = 24;
constexpr unsigned kSeed = 38;

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;  // no filter: the test skips itself
#endif

// The calls a trial may be killed before: every one that changes a file. Renames
// are told apart: the moment before one is when a file written beside its
// target (a temporary) stands complete.
std::vector<long> FileChangingCalls() {
  std::vector<long> calls = {SYS_openat, SYS_write, SYS_pwrite64, SYS_fsync, SYS_fdatasync,
                             SYS_ftruncate, SYS_unlinkat, SYS_mkdirat};
#ifdef SYS_open
  calls.insert(calls.end(), {SYS_open, SYS_creat, SYS_unlink, SYS_mkdir});
#endif
  return calls;
}
std::vector<long> RenameCalls() {
  std::vector<long> calls = {SYS_renameat};
#ifdef SYS_renameat2
  calls.push_back(SYS_renameat2);
#endif
#ifdef SYS_rename
  calls.push_back(SYS_rename);
#endif
  return calls;
}
constexpr unsigned kRenameMark = 1;  // the filter's data for a rename

// A filter that hands those calls to the tracer and lets every other call run.
std::vector<sock_filter> TraceFileChanges() {
  std::vector<sock_filter> f = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  auto trace = [&](long call, unsigned mark) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE | mark));
  };
  for (long call : FileChangingCalls()) trace(call, 0);
  for (long call : RenameCalls()) trace(call, kRenameMark);
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return f;
}

struct ChildRun {
  bool killed = false;
  int exitCode = -1;
  int calls = 0;             // file-changing calls reached
  std::vector<int> renames;  // the numbers of those that rename
  std::string output;
};

// Runs vvhost with args, its output into outFile, and kills it before its
// killAt-th file-changing call (0: runs to its end).
ChildRun RunVvhost(const std::vector<std::string>& args, int killAt, const std::string& outFile) {
  std::vector<std::string> argv = {kVvhost};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<sock_filter> filter = TraceFileChanges();
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // The sanitizers' leak check at exit stops the world through ptrace, which a
  // traced child cannot; leaks are the rest of the suite's matter.
  std::string asan = "ASAN_OPTIONS=detect_leaks=0";
  std::vector<char*> env = {asan.data()};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);

  ChildRun run;
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork";
    return run;
  }
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);  // the tracer sets its options here
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(126);
    execve(cargv[0], cargv.data(), env.data());
    _exit(127);
  }
  int status = 0;
  bool optionsSet = false;
  for (;;) {
    if (waitpid(pid, &status, __WALL) != pid) {
      ADD_FAILURE() << "lost the child";
      return run;
    }
    if (WIFEXITED(status)) {
      run.exitCode = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      run.killed = WTERMSIG(status) == SIGKILL && killAt > 0 && run.calls == killAt;
      if (!run.killed) ADD_FAILURE() << "vvhost ended by signal " << WTERMSIG(status);
      break;
    }
    int deliver = 0;
    const int event = status >> 16;
    if (!optionsSet) {
      optionsSet = true;
      ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    } else if (event == PTRACE_EVENT_SECCOMP) {
      if (++run.calls == killAt) {
        kill(pid, SIGKILL);
        continue;
      }
      unsigned long mark = 0;
      if (ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &mark) == 0 && mark == kRenameMark)
        run.renames.push_back(run.calls);
    } else if (event == 0 && WSTOPSIG(status) != SIGTRAP) {
      deliver = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
  run.output = vvtest::ReadFile(outFile);
  return run;
}

// text with every date-time masked: a later run stores a later time.
std::string MaskTimes(const std::string& text) {
  static const std::regex kTime("\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?");
  return std::regex_replace(text, kTime, "<time>");
}

// A field as it reads in a failure: a long one (a rule file) by its start and a
// digest of the whole.
std::string Field(const unsigned char* value) {
  if (!value) return "<null>";
  const std::string text = MaskTimes(reinterpret_cast<const char*>(value));
  if (text.size() <= 48) return text;
  char digest[24];
  std::snprintf(digest, sizeof digest, "#%016zx", std::hash<std::string>()(text));
  return text.substr(0, 16) + "..." + digest;
}

// One query's rows as text, one line a row, fields joined by "|".
std::string Rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return "<no table>\n";
  }
  std::string text;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) text += (i ? "|" : "") + Field(sqlite3_column_text(stmt, i));
    text += "\n";
  }
  sqlite3_finalize(stmt);
  return text;
}

// What the roads change of the home: in the database, its soundness
// ("integrity"), the companies, their rule files, their approved groups and
// declaration records, by table; and the shared company file, which a road
// writes after its database work and so on its own.
struct HomeState {
  std::map<std::string, std::string> db;
  std::string ini;
  bool operator==(const HomeState&) const = default;
};

HomeState ReadHomeState(const fs::path& home) {
  HomeState state;
  sqlite3* db = nullptr;
  // Opened for writing, so that a journal a kill left is rolled back first, as the
  // next run's open does.
  if (sqlite3_open_v2((home / "vvhost.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    state.db["integrity"] = "<cannot open>";
    return state;
  }
  state.db["integrity"] = Rows(db, "PRAGMA integrity_check");
  state.db["KJYWRXXB"] = Rows(db, "SELECT * FROM KJYWRXXB ORDER BY KJYWRBM");
  state.db["KJYWRXXBMFB"] = Rows(db, "SELECT * FROM KJYWRXXBMFB ORDER BY KJYWRID");
  state.db["PZB"] = Rows(db, "SELECT * FROM PZB ORDER BY KJYWRID, LXID");
  state.db["PZB_NEW"] = Rows(db, "SELECT * FROM PZB_NEW ORDER BY 1, 2, 3");
  state.db["SBZB"] = Rows(db, "SELECT * FROM SBZB ORDER BY 1, 2, 3");
  sqlite3_close(db);
  state.ini = MaskTimes(vvtest::ReadFile(home / "Common" / "ZIZURCompany.ini"));
  return state;
}

// The parts of state that differ from expected, with both texts.
std::string Differences(const HomeState& state, const HomeState& expected) {
  std::string text;
  for (const auto& [part, value] : state.db)
    if (expected.db.count(part) && expected.db.at(part) != value)
      text += part + " now:\n" + value + part + " after the road:\n" + expected.db.at(part);
  if (state.ini != expected.ini) text += "ZIZURCompany.ini now:\n" + state.ini + "after the road:\n" + expected.ini;
  return text;
}

// Of each table of a state neither before nor after: whether it stands as before,
// as after or as neither; and then the differences from after.
std::string HalfState(const HomeState& state, const HomeState& before, const HomeState& after) {
  std::string text;
  for (const auto& [table, value] : state.db)
    text += table + ": " +
            (value == before.db.at(table) ? "as before" : value == after.db.at(table) ? "as after" : "neither") + "\n";
  return text + Differences(state, after);
}

// The files under home, by path inside it, that a finished run never leaves:
// temporaries of a write ("name.~PID.N") and SQLite's journals. A temporary a
// killed run left beside a file (a request file in Requests or Work among them)
// goes with the next write of that file.
std::vector<std::string> LeftTemporaries(const fs::path& home) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".~") != std::string::npos || name.ends_with("-journal") || name.ends_with("-wal"))
      left.push_back(fs::relative(entry.path(), home).string());
  }
  return left;
}

// The moments to kill at: one in each of count equal stretches of [1, calls], from
// a seeded generator, so that the whole run is covered and a failure repeats;
// and every one of also.
std::vector<int> KillMoments(int calls, int count, unsigned seed, const std::vector<int>& also) {
  std::mt19937 random(seed);
  std::set<int> moments(also.begin(), also.end());
  for (int i = 0; i < count; ++i) {
    const int from = 1 + calls * i / count, to = std::max(from, calls * (i + 1) / count);
    moments.insert(std::uniform_int_distribution<int>(from, to)(random));
  }
  return {moments.begin(), moments.end()};
}

class CrashConsistencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kAuditArch == 0) GTEST_SKIP() << "no seccomp filter for this architecture";
    home_ = dir_.Path() / "home";
    before_ = dir_.Path() / "before";
  }

  std::vector<std::string> On(std::vector<std::string> road) {
    road.insert(road.begin(), {"--home", home_.string()});
    return road;
  }
  // Runs road on the home to its end; False after saying why.
  bool Prepare(const std::vector<std::string>& road) {
    const ChildRun run = RunVvhost(On(road), 0, dir_.File("prepare.out"));
    EXPECT_EQ(run.exitCode, 0) << road[0] << ":\n" << run.output;
    return run.exitCode == 0;
  }
  void KeepHome() {
    fs::remove_all(before_);
    fs::copy(home_, before_, fs::copy_options::recursive);
  }
  void PutHomeBack() {
    fs::remove_all(home_);
    fs::copy(before_, home_, fs::copy_options::recursive);
  }

  // Kills road at kKillsPerRoad moments of its run on the kept home; after each
  // kill the database is sound and as before the road, as after it, or as after
  // one of its steps: steps names, in order, the tables each logical change of the
  // road commits (before, with the tables of the first steps taken from after).
  // The shared company file is the one before or the one after, never a torn one.
  // The next run of road then does what it does on that state: it succeeds and
  // ends as after, except that on a database already as after it answers as a
  // second run answers (a second registration is refused). No temporary stays.
  using Steps = std::vector<std::vector<std::string>>;
  void KillAtManyMoments(const std::vector<std::string>& road, const Steps& steps = {}) {
    KeepHome();
    const HomeState before = ReadHomeState(home_);
    const ChildRun full = RunVvhost(On(road), 0, dir_.File("full.out"));
    ASSERT_EQ(full.exitCode, 0) << full.output;
    const HomeState after = ReadHomeState(home_);
    ASSERT_EQ(after.db.at("integrity"), "ok\n");
    ASSERT_NE(before.db, after.db) << "the road changed nothing to watch";
    ASSERT_GT(full.calls, kKillsPerRoad);
    const ChildRun second = RunVvhost(On(road), 0, dir_.File("second.out"));
    ASSERT_EQ(ReadHomeState(home_), after) << "a second run changed the home:\n" << second.output;
    std::vector<HomeState> stages = {before};
    for (const std::vector<std::string>& step : steps) {
      stages.push_back(stages.back());
      for (const std::string& table : step) stages.back().db[table] = after.db.at(table);
    }
    stages.push_back(after);
    const auto atAStage = [&](const HomeState& state) {
      return std::any_of(stages.begin(), stages.end(), [&](const HomeState& s) { return s.db == state.db; });
    };

    // Besides the spread, the moment before each rename: a temporary stands then.
    for (int moment : KillMoments(full.calls, kKillsPerRoad, kSeed, full.renames)) {
      SCOPED_TRACE("killed before file-changing call " + std::to_string(moment) + " of " +
                   std::to_string(full.calls) + " (seed " + std::to_string(kSeed) + ")");
      PutHomeBack();
      const ChildRun killed = RunVvhost(On(road), moment, dir_.File("killed.out"));
      // A run may take fewer calls than the one counted; then it ran to its end.
      if (!killed.killed) {
        EXPECT_EQ(killed.exitCode, 0) << killed.output;
      }
      const HomeState state = ReadHomeState(home_);
      EXPECT_EQ(state.db.at("integrity"), "ok\n");
      EXPECT_TRUE(atAStage(state)) << HalfState(state, before, after);
      EXPECT_TRUE(state.ini == before.ini || state.ini == after.ini) << "a torn file:\n" << state.ini;

      const ChildRun next = RunVvhost(On(road), 0, dir_.File("next.out"));
      EXPECT_EQ(next.exitCode, state.db == after.db ? second.exitCode : 0) << next.output;
      const HomeState repaired = ReadHomeState(home_);
      EXPECT_EQ(repaired, after) << Differences(repaired, after);
      EXPECT_EQ(LeftTemporaries(home_), std::vector<std::string>());
      if (HasFailure()) return;  // one moment's failure is enough to read
    }
  }

  vvtest::TempDir dir_;
  fs::path home_, before_;
};

TEST_F(CrashConsistencyTest, Register_KilledAtAnyMoment_AllOrNothingAndTheNextRunSucceeds) {
  ASSERT_TRUE(Prepare({"companies"}));
  KillAtManyMoments({"register"});
}

TEST_F(CrashConsistencyTest, CompaniesUpdate_KilledAtAnyMoment_AllOrNothingOrRepairedByTheNextRun) {
  // The listing brings the database up to the library's version, as the update's
  // own start does: what the update changes is then the update's alone.
  ASSERT_TRUE(Prepare({"register"}));
  ASSERT_TRUE(Prepare({"companies"}));
  // The update commits the approved groups (PZB_NEW) in a transaction of their
  // own before it saves the company's record: a kill between the two leaves the
  // new groups beside the old record, which the next update brings up to date.
  KillAtManyMoments({"companies", "update", kCompany}, {{"PZB_NEW"}});
}

TEST_F(CrashConsistencyTest, Login_KilledAtAnyMoment_EachStepWholeAndTheNextRunSucceeds) {
  ASSERT_TRUE(Prepare({"register"}));
  ASSERT_TRUE(Prepare({"companies"}));
  // The login updates the company (its approved groups first, as the update does,
  // then its record), then makes it current with its declaration record (SBZB):
  // logical changes of their own, each whole.
  KillAtManyMoments({"login"}, {{"PZB_NEW"}, {"KJYWRXXB", "KJYWRXXBMFB", "PZB"}});
}

}  // namespace
