// The user's roads, each a whole vvhost process, against the sqlite3 program
// printing every column of the same companies (the rows the company store reads):
//   vvhost companies                   the local companies listed
//   vvhost company-register            the home's agent registered from the sample bureau
//   vvhost login --nsrsbh <agent>      the start-up login by taxpayer number
//   vvhost register                    the home's agent registered with its rule files
// on homes of 1,000, 10,000 and 100,000 companies. A home is made once and kept
// under the build tree (bench/homes/, beside this program): a fresh home of the
// build's vvhost, then its companies written into the company tables, then one
// `vvhost companies` over it, so that it is analysed as the client leaves it
// (the first start's statistics, then the check that follows the tables' size).
// A road that writes runs on a copy of the home made before its timing starts, so
// that every run does the same work. Besides the pairs against sqlite3, the
// company registration and the login are compared with `vvhost companies` on
// the same home.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "frame/company_fields.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The home's agent: the sample company every new home holds (id 1).
constexpr const char* kAgentCode = "91310000000000001X";
// Bumped when the way homes are made changes, so that kept homes are made again.
constexpr const char* kHomeFormat = "2";

fs::path SelfDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The build's vvhost (the bench programs live in <build>/bench/).
std::string VvhostPath() { return (SelfDir().parent_path() / "vvhost").string(); }

// The sqlite3 program on the PATH; "" when there is none.
std::string Sqlite3Path() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(at, end - at)) / "sqlite3";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return "";
}

// Runs argv as a process of its own, its output thrown away and no input; its
// exit status (-1 when it could not start or did not exit).
int RunProcess(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "user_roads_bench: %s\n", why.c_str());
  std::exit(1);
}

// Companies 2..companies of the company tables, one registration each, every
// column filled, written in one transaction.
void WriteCompanies(const fs::path& database, int64_t companies) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) Die("cannot open " + database.string());
  auto exec = [&](const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
  };
  exec("BEGIN");
  for (const char* table : {"KJYWRXXB", "KJYWRXXBMFB"}) {
    std::vector<std::pair<std::string, std::string>> columns;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA table_info(") + table + ")").c_str(), -1, &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW)
      columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)),
                           reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
    sqlite3_finalize(info);
    std::string names, marks;
    for (const auto& [name, type] : columns) {
      names += (names.empty() ? "" : ",") + name;
      marks += marks.empty() ? "?" : ",?";
    }
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + table + "(" + names + ") VALUES(" + marks + ")").c_str(),
                           -1, &insert, nullptr) != SQLITE_OK)
      Die(sqlite3_errmsg(db));
    for (int64_t r = 2; r <= companies; ++r) {
      for (size_t c = 0; c < columns.size(); ++c) {
        const vvbench::ColumnText value = vvbench::CompanyColumnValue(columns[c].first, columns[c].second, r);
        const int at = static_cast<int>(c) + 1;
        if (const int64_t* n = std::get_if<int64_t>(&value))
          sqlite3_bind_int64(insert, at, *n);
        else
          sqlite3_bind_text(insert, at, std::get<std::string>(value).c_str(), -1, SQLITE_TRANSIENT);
      }
      if (sqlite3_step(insert) != SQLITE_DONE) Die(sqlite3_errmsg(db));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  exec("COMMIT");
  sqlite3_close(db);
}

// The kept home of companies companies, made when it is missing or was made
// another way.
const fs::path& Home(int64_t companies) {
  static std::map<int64_t, fs::path> homes;
  auto [it, fresh] = homes.try_emplace(companies);
  if (!fresh) return it->second;
  const fs::path home = SelfDir() / "homes" / ("companies-" + std::to_string(companies));
  const fs::path stamp = home.string() + ".made";
  std::string made;
  if (std::ifstream in(stamp); in) std::getline(in, made);
  if (made != kHomeFormat || !fs::exists(home / "vvhost.db")) {
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::remove(stamp, ec);
    fs::create_directories(home.parent_path());
    const std::string vvhost = VvhostPath();
    // A new home as its first start leaves it (upgraded, analysed with its one company).
    if (RunProcess({vvhost, "--home", home.string(), "companies"}) != 0) Die("cannot make the home " + home.string());
    WriteCompanies(home / "vvhost.db", companies);
    // Then as the client leaves it once it has seen its companies.
    if (RunProcess({vvhost, "--home", home.string(), "companies"}) != 0) Die("cannot list " + home.string());
    std::ofstream(stamp) << kHomeFormat << "\n";
  }
  it->second = home;
  return it->second;
}

// The copy a writing road runs on, made again before each run.
const fs::path& WorkHome() {
  static vvbench::TempFolder folder;
  static const fs::path work = folder.File("home");
  return work;
}

// A copy of the home, on the disk before the road starts: a run that syncs its
// database would otherwise wait for the whole copy to be written.
void CopyHome(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) Die("cannot copy " + from.string() + ": " + ec.message());
  fs::permissions(to, fs::perms::owner_all, fs::perm_options::replace, ec);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(to)) {
    if (!e.is_regular_file()) continue;
    const int fd = open(e.path().c_str(), O_RDONLY);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
}

// One road: its vvhost arguments after the home, and whether it writes.
struct UserRoad {
  const char* label;
  std::vector<std::string> args;
  bool writes;
};

const UserRoad kRoads[] = {
    {"user_companies", {"companies"}, false},
    {"user_company_register", {"company-register"}, true},
    {"user_login", {"login", "--nsrsbh", kAgentCode}, true},
    {"user_register", {"register"}, true},
};

// Times each run by hand: the copy of a writing road's home lies outside it.
void TimeRuns(benchmark::State& state, const std::vector<std::string>& argv, const fs::path* copyFrom,
              const std::string& what) {
  for (auto _ : state) {
    if (copyFrom) CopyHome(*copyFrom, WorkHome());
    const auto start = std::chrono::steady_clock::now();
    const int status = RunProcess(argv);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0) {
      state.SkipWithError(("exit status " + std::to_string(status) + " of " + what).c_str());
      break;
    }
  }
}

void RoadProject(benchmark::State& state, const UserRoad& road, int64_t companies) {
  const fs::path& home = Home(companies);
  std::vector<std::string> argv = {VvhostPath(), "--home", (road.writes ? WorkHome() : home).string()};
  argv.insert(argv.end(), road.args.begin(), road.args.end());
  TimeRuns(state, argv, road.writes ? &home : nullptr, std::string("vvhost ") + road.args.front());
  state.SetItemsProcessed(state.iterations() * companies);
}

void RoadRaw(benchmark::State& state, int64_t companies) {
  const std::string sqlite3 = Sqlite3Path();
  if (sqlite3.empty()) {
    state.SkipWithError("no sqlite3 program on the PATH");
    return;
  }
  const fs::path& home = Home(companies);
  TimeRuns(state, {sqlite3, (home / "vvhost.db").string(), vv::kLoadCompaniesSQL}, nullptr, "sqlite3");
  state.SetItemsProcessed(state.iterations() * companies);
}

const bool kRegistered = [] {
  for (const UserRoad& road : kRoads)
    vvbench::RegisterPair(
        road.label, 1000, [&road](benchmark::State& s, int64_t n) { RoadProject(s, road, n); }, RoadRaw, 0,
        benchmark::kMillisecond, true);
  vvbench::ComparePairs("company_register_vs_companies", "user_company_register", "user_companies");
  vvbench::ComparePairs("login_vs_companies", "user_login", "user_companies");
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
