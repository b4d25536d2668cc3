// Format and FormatSQL against the C library and SQLite's own printf: a select
// statement of the rule-file list with quoted values (FormatSQL against
// sqlite3_mprintf with %Q), and one long text put through Format (against one
// snprintf into a buffer of the result's size). Each side makes its own result text; the arguments are given as
// their callers hold them (std::string for the project, char pointers for C).
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "frame/text/format.h"

namespace {

constexpr const char* kSelect = "SELECT * FROM PZB WHERE KJYWRID=%s AND LXID=%q AND ((MD5BM=%q) OR (GXSJ=%q))";
constexpr const char* kRawSelect = "SELECT * FROM PZB WHERE KJYWRID=%s AND LXID=%Q AND ((MD5BM=%Q) OR (GXSJ=%Q))";

// The values of statements statements: a type id, a digest (one with a quote in
// it) and a stored time.
struct Values {
  std::vector<std::string> lxid, md5, time;
  explicit Values(int64_t statements) {
    for (int64_t i = 0; i < statements; ++i) {
      lxid.push_back("L" + std::to_string(10000 + i));
      md5.push_back("0123456789AB'DEF0123456789AB" + std::to_string(1000 + i % 9000));
      time.push_back("2026-12-27 10:11:" + std::to_string(10 + i % 50));
    }
  }
};

void SqlProject(benchmark::State& state, int64_t statements) {
  const Values v(statements);
  const std::string agent = "5";
  for (auto _ : state)
    for (size_t i = 0; i < v.lxid.size(); ++i) {
      std::string sql = vv::FormatSQL(kSelect, {agent, v.lxid[i], v.md5[i], v.time[i]});
      benchmark::DoNotOptimize(sql.data());
    }
  state.SetItemsProcessed(state.iterations() * statements);
}

void SqlRaw(benchmark::State& state, int64_t statements) {
  const Values v(statements);
  const std::string agent = "5";
  for (auto _ : state)
    for (size_t i = 0; i < v.lxid.size(); ++i) {
      char* sql = sqlite3_mprintf(kRawSelect, agent.c_str(), v.lxid[i].c_str(), v.md5[i].c_str(), v.time[i].c_str());
      std::string text(sql);
      sqlite3_free(sql);
      benchmark::DoNotOptimize(text.data());
    }
  state.SetItemsProcessed(state.iterations() * statements);
}

// A long format text with a few conversions in it, as a message template holds.
std::string LongFormat(int64_t bytes) {
  std::string fmt(static_cast<size_t>(bytes), 'a');
  for (size_t at = 0; at + 40 < fmt.size(); at += fmt.size() / 4) fmt.replace(at, 2, "%s");
  return fmt;
}

void TextProject(benchmark::State& state, int64_t bytes) {
  const std::string fmt = LongFormat(bytes);
  const std::string word = "值";
  for (auto _ : state) {
    std::string text = vv::Format(fmt, {word, word, word, word});
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void TextRaw(benchmark::State& state, int64_t bytes) {
  const std::string fmt = LongFormat(bytes);
  const std::string word = "值";
  // The result's size is known ahead: one pass into a buffer of that size.
  std::vector<char> buffer(fmt.size() + 4 * word.size() + 1);
  for (auto _ : state) {
    const int n = std::snprintf(buffer.data(), buffer.size(), fmt.c_str(), word.c_str(), word.c_str(), word.c_str(),
                                word.c_str());
    std::string text(buffer.data(), static_cast<size_t>(n));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

const bool kRegistered = [] {
  // 100, 1,000 and 10,000 statements.
  vvbench::RegisterPair("format_sql", 100, SqlProject, SqlRaw, 1000);
  // One text of 1 KB, 10 KB and 100 KB.
  vvbench::RegisterPair("format_long_text", 1024, TextProject, TextRaw, 0, benchmark::kMicrosecond);
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
