// Reading a wide result through the host's query interface against reading the
// same statement through the SQLite C API directly. Both read every column of
// every row as text into a std::string, as a caller of either would. The run ends
// with the ratio of the two.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "hostapp/database.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 50;
constexpr const char* kSelect = "SELECT * FROM WIDE";

// A database of kRows rows of kColumns columns: integers, amounts and texts of
// the lengths the company and declaration tables hold.
class WideTable {
 public:
  WideTable() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vvbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    std::string error;
    db_ = vvhost::Database::Open((dir_ / "bench.db").string(), error);
    if (!db_) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    std::string create = "CREATE TABLE WIDE (";
    std::string insert = "INSERT INTO WIDE VALUES (";
    for (int c = 0; c < kColumns; ++c) {
      const char* type = c % 5 == 0 ? "INTEGER" : c % 5 == 1 ? "CURRENCY" : "VARCHAR(50)";
      create += (c ? ", C" : "C") + std::to_string(c) + " " + type;
      insert += c ? ", ?" : "?";
    }
    Exec(create + ")");
    db_->BeginTrans();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_->Handle(), (insert + ")").c_str(), -1, &stmt, nullptr);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        if (c % 5 == 0) {
          sqlite3_bind_int64(stmt, c + 1, r * 31 + c);
        } else if (c % 5 == 1) {
          sqlite3_bind_double(stmt, c + 1, r * 1.25 + c);
        } else {
          std::string text = "91310000" + std::to_string(r * 7 + c) + std::string(static_cast<size_t>(c % 13), 'X');
          sqlite3_bind_text(stmt, c + 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    db_->Commit();
  }
  ~WideTable() {
    db_ = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  vvhost::Database& Db() { return *db_; }

 private:
  void Exec(const std::string& sql) {
    if (!db_->NewCommand(nullptr)->ExecSQL(sql)) std::abort();
  }

  std::filesystem::path dir_;
  vv::ComPtr<vvhost::Database> db_;
};

WideTable& Table() {
  static WideTable table;
  return table;
}

void BM_HostQuery(benchmark::State& state) {
  auto q = Table().Db().NewQuery(nullptr);
  for (auto _ : state) {
    if (!q->OpenSQL(kSelect)) state.SkipWithError("open failed");
    auto fields = q->GetFields();
    size_t bytes = 0;
    for (; !q->Eof(); q->Next())
      for (int c = 0; c < kColumns; ++c) {
        std::string v = fields->Get(c)->AsString();
        bytes += v.size();
      }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DirectSqlite(benchmark::State& state) {
  sqlite3* db = Table().Db().Handle();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr) != SQLITE_OK) state.SkipWithError("prepare failed");
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < kColumns; ++c) {
        const unsigned char* p = sqlite3_column_text(stmt, c);
        std::string v(p ? reinterpret_cast<const char*>(p) : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        bytes += v.size();
      }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Repeated, so that the ratio stands on medians rather than on one noisy run.
BENCHMARK(BM_HostQuery)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DirectSqlite)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The console report, keeping each benchmark's median time for the ratio (or its
// one run's time when it is not repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Iteration && !medians.count(name))
        times[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        times[name] = r.GetAdjustedRealTime(), medians.insert(name);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto host = reporter.times.find("BM_HostQuery");
  auto direct = reporter.times.find("BM_DirectSqlite");
  if (host != reporter.times.end() && direct != reporter.times.end() && direct->second > 0)
    std::printf("host query / direct SQLite: %.2fx (%d rows of %d columns)\n", host->second / direct->second, kRows,
                kColumns);
  benchmark::Shutdown();
  return 0;
}
