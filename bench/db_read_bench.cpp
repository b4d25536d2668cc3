// The host's query interface against the SQLite C API running the same statement
// on the same connection: every column of a wide result read as text, and three
// columns read by name. Both sides read each value into a std::string, as a
// caller of either would, numbers written as the host writes them (integers in
// decimal, floats in their shortest form), and both run a statement prepared
// once, as the host keeps its statements for the next run of their text. The
// wide read also compares peak memory: the C++ heap this process holds plus
// SQLite's own high-water mark.
#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "bench/bench_common.h"
#include "hostapp/database.h"

// --- heap accounting --------------------------------------------------------------

namespace {
// Bytes now held through operator new. Atomic because any thread may allocate, and set up at
// compile time, so it is ready for allocations made during static initialization.
std::atomic<int64_t> g_heapNow{0};
std::atomic<int64_t> g_heapPeak{0};

void* Counted(std::size_t n) {
  // malloc(0) may return null, which operator new must not do, so an empty request asks for one
  // byte.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  // Counts the block's usable size, not n, because Uncounted has only the pointer to go by and
  // must subtract the same amount.
  const int64_t now = g_heapNow += static_cast<int64_t>(malloc_usable_size(p));
  // Raises the peak to now unless another thread got higher. With now 500 and peak 400, if another
  // thread stores 600 first, the exchange fails, peak is reloaded as 600 and the loop ends.
  for (int64_t peak = g_heapPeak.load(); now > peak && !g_heapPeak.compare_exchange_weak(peak, now);) {
  }
  return p;
}
void Uncounted(void* p) noexcept {
  if (!p) return;
  // The size has to be read before free, while the block is still valid.
  g_heapNow -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

// These replace the global operators for the whole binary. SQLite, being C, does not allocate
// through them, so PeakMeter asks it for its own figures.
void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
// The size passed here is the requested one, while the count goes by usable size, so it is
// ignored.
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

constexpr int kColumns = 50;
// By the column pattern in WideTable, C7 and C23 are texts and C41 is an amount.
constexpr const char* kNamedColumns[] = {"C7", "C23", "C41"};

// A database of rows of kColumns columns (integers, amounts and texts of the
// lengths the company and declaration tables hold) and an ID counting rows.
class WideTable {
 public:
  // Must be at least the largest registered size, 100 * 1000; with fewer rows the queries would
  // return less than the size they report.
  static constexpr int kRows = 100000;

  WideTable() {
    std::string error;
    db_ = vvhost::Database::Open(folder_.File("bench.db"), error);
    if (!db_) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    std::string create = "CREATE TABLE WIDE (ID INTEGER PRIMARY KEY";
    std::string insert = "INSERT INTO WIDE VALUES (?";
    for (int c = 0; c < kColumns; ++c) {
      // Of each five columns one is an integer, one an amount and three are texts: 10, 10 and 30
      // in all.
      const char* type = c % 5 == 0 ? "INTEGER" : c % 5 == 1 ? "CURRENCY" : "VARCHAR(50)";
      create += ", C" + std::to_string(c) + " " + type;
      insert += ", ?";
    }
    if (!db_->NewCommand(nullptr)->ExecSQL(create + ")")) std::abort();
    // One transaction around all the inserts, so that each row does not pay for a commit of its
    // own.
    db_->BeginTrans();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_->Handle(), (insert + ")").c_str(), -1, &stmt, nullptr);
    for (int r = 1; r <= kRows; ++r) {
      // SQLite numbers parameters from 1. ID takes the first, so column c is bound at c + 2.
      sqlite3_bind_int64(stmt, 1, r);
      for (int c = 0; c < kColumns; ++c) {
        if (c % 5 == 0) {
          sqlite3_bind_int64(stmt, c + 2, r * 31 + c);
        } else if (c % 5 == 1) {
          sqlite3_bind_double(stmt, c + 2, r * 1.25 + c);
        } else {
          // The length varies with the column: row 1 of C12 holds "91310000", "19" and twelve X,
          // 22 characters.
          std::string text = "91310000" + std::to_string(r * 7 + c) + std::string(static_cast<size_t>(c % 13), 'X');
          // SQLITE_TRANSIENT makes SQLite take a copy, needed because text is gone before the
          // statement is stepped.
          sqlite3_bind_text(stmt, c + 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    db_->Commit();
  }

  vvhost::Database& Db() { return *db_; }

 private:
  // Declared before db_ so that it is destroyed after it: the database reference is released
  // before the folder is removed.
  vvbench::TempFolder folder_;
  vv::ComPtr<vvhost::Database> db_;
};

WideTable& Table() {
  static WideTable table;
  return table;
}

// ID is the table's integer primary key, so the condition is a range on the key and a small size
// does not scan the whole table.
std::string WideSQL(int64_t rows) { return "SELECT * FROM WIDE WHERE ID<=" + std::to_string(rows); }

// A column's value as the host's query gives it as text.
std::string RawText(sqlite3_stmt* stmt, int c) {
  switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT: {
      char buf[64];
      const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt, c));
      return std::string(buf, r.ptr);
    }
    case SQLITE_NULL: return {};
    default: {
      const unsigned char* p = sqlite3_column_text(stmt, c);
      return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
    }
  }
}

// The statement of sql prepared on db at its first run and run again from its
// start at every later one, as the host keeps it on its connection: the first
// pass of all prepares on both sides.
class KeptStatement {
 public:
  KeptStatement(sqlite3* db, std::string sql) : db_(db), sql_(std::move(sql)) {}
  ~KeptStatement() { sqlite3_finalize(stmt_); }
  KeptStatement(const KeptStatement&) = delete;
  KeptStatement& operator=(const KeptStatement&) = delete;
  sqlite3_stmt* Start() {
    if (!stmt_ && sqlite3_prepare_v2(db_, sql_.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) std::abort();
    sqlite3_reset(stmt_);
    return stmt_;
  }

 private:
  sqlite3* db_;
  std::string sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The kept statement of sql on the bench's table, which lives as long as the
// process, as the host's store of statements lives with its connection.
KeptStatement& Kept(const std::string& sql) {
  static std::map<std::string, KeptStatement> kept;
  return kept.try_emplace(sql, Table().Db().Handle(), sql).first->second;
}

// Peak memory of one pass: heap and SQLite high-water marks, from a fresh start.
class PeakMeter {
 public:
  // Pulls both marks down to the present level, so earlier passes do not show. The marks are
  // global, so only one meter can be in use at a time.
  PeakMeter() {
    g_heapPeak = g_heapNow.load();
    base_ = g_heapNow.load();
    sqliteBase_ = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
  }
  // Adds the two rises above the starting levels: 4 MB of heap and 1 MB in SQLite give 5 MB. The
  // two peaks need not fall at the same moment, so the sum can exceed the true joint peak.
  int64_t Peak() const { return g_heapPeak.load() - base_ + (sqlite3_memory_highwater(0) - sqliteBase_); }

 private:
  int64_t base_ = 0;
  int64_t sqliteBase_ = 0;
};

void WideProject(benchmark::State& state, int64_t rows) {
  const std::string sql = WideSQL(rows);
  auto query = Table().Db().NewQuery(nullptr);
  int64_t peak = 0;
  for (auto _ : state) {
    PeakMeter meter;
    if (!query->OpenSQL(sql)) state.SkipWithError("open failed");
    auto fields = query->GetFields();
    size_t bytes = 0;
    for (; !query->Eof(); query->Next())
      for (int c = 0; c < kColumns + 1; ++c) bytes += fields->Get(c)->AsString().size();
    benchmark::DoNotOptimize(bytes);
    peak = std::max(peak, meter.Peak());
  }
  // The name must match the one given to CompareCounter below, by which the reporter finds the
  // value.
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.SetItemsProcessed(state.iterations() * rows);
}

void WideRaw(benchmark::State& state, int64_t rows) {
  const std::string sql = WideSQL(rows);
  KeptStatement& kept = Kept(sql);
  int64_t peak = 0;
  for (auto _ : state) {
    PeakMeter meter;
    sqlite3_stmt* stmt = kept.Start();
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < kColumns + 1; ++c) bytes += RawText(stmt, c).size();
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(bytes);
    peak = std::max(peak, meter.Peak());
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.SetItemsProcessed(state.iterations() * rows);
}

void ByNameProject(benchmark::State& state, int64_t rows) {
  const std::string sql = WideSQL(rows);
  auto query = Table().Db().NewQuery(nullptr);
  for (auto _ : state) {
    if (!query->OpenSQL(sql)) state.SkipWithError("open failed");
    auto fields = query->GetFields();
    size_t bytes = 0;
    // The names are looked up again on every row, so the ratio includes that cost; ByNameRaw finds
    // its positions once.
    for (; !query->Eof(); query->Next())
      for (const char* name : kNamedColumns) bytes += fields->FieldByName(name)->AsString().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void ByNameRaw(benchmark::State& state, int64_t rows) {
  const std::string sql = WideSQL(rows);
  KeptStatement& kept = Kept(sql);
  for (auto _ : state) {
    sqlite3_stmt* stmt = kept.Start();
    // A caller of the C API finds each column once per statement.
    int columns[std::size(kNamedColumns)] = {};
    for (size_t n = 0; n < std::size(kNamedColumns); ++n)
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        if (sqlite3_stricmp(sqlite3_column_name(stmt, c), kNamedColumns[n]) == 0) {
          columns[n] = c;
          break;
        }
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c : columns) bytes += RawText(stmt, c).size();
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

const bool kRegistered = [] {
  vvbench::RegisterPair("query_wide", 1000, WideProject, WideRaw, 0, benchmark::kMillisecond);
  // Has to follow the registration of query_wide, since it searches the roads already listed and
  // adds nothing if the pair is not there. It reuses that pair's runs.
  vvbench::CompareCounter("query_wide_peak_memory", "query_wide", "peak_bytes");
  // The ratio is taken at 10,000 rows, while the growth still compares 1,000 with 100,000.
  vvbench::RegisterPair("query_3_by_name", 1000, ByNameProject, ByNameRaw, 10000, benchmark::kMillisecond);
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
