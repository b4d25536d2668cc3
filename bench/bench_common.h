// What every benchmark binary shares: pairs of benchmarks (the project's road and
// the raw library doing the same work on the same data) at three sizes, ×1, ×10
// and ×100, and the closing lines that scripts/bench collects.
//
// Each pair is registered as "<road>/project/<n>" and "<road>/raw/<n>". The
// binary runs them repeated (15 times) with Google Benchmark's random
// interleaving, so the two sides of a pair share the machine's noise, and ends
// with one line per road:
//   RATIO <road> <project / raw at the road's measured size> GROWTH <g>
// where g is the project's time per unit at ×100 over its time per unit at ×1
// (1 for a linear road), after a line "RAW-GROWTH <road> <g>" giving the raw
// side's; a counter's line (peak memory) gives its ratio only. Medians of the
// repetitions are used throughout.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vvbench {

// A stored value: an integer or a text.
using ColumnText = std::variant<int64_t, std::string>;

// The value of column (declared type declType) for company row r of the company
// tables, of the kind and length the column holds in a real home: a company of
// one registration per row, every column filled, codes that no sample company has.
inline ColumnText CompanyColumnValue(const std::string& column, const std::string& declType, int64_t r) {
  const std::string n = std::to_string(r);
  if (column == "KJYWRID") return r;
  if (column == "KJYWRBM" || column == "KJYWRBM_OLD")
    return "9131000063" + std::string(8 - std::min<size_t>(8, n.size()), '0') + n;
  if (column == "GXSJ" || column == "REGISTETIME") return "2026-12-27 10:" + std::to_string(10 + r % 50) + ":12";
  if (column == "DJRQ" || column == "DLB_DLFWDQSJ") return std::string("2027-06-30");
  if (declType.rfind("INTEGER", 0) == 0) return int64_t{column == "YXBZ" ? 1 : r % 2};
  if (declType == "CURRENCY") return std::to_string(1000 + r % 900) + ".50";
  if (column.size() > 2 && column.compare(column.size() - 2, 2, "MC") == 0) return "上海市某某科技有限公司" + n;
  if (column == "DZ") return "上海市浦东新区世纪大道" + n + "号";
  if (column == "DJXH") return "1013100000" + n;
  if (column == "NSRSBH" || column == "DZBSZH") return "91310000MA1K" + n;
  // The rest: codes and short texts, as long as such a column's values run.
  const size_t width = declType.find("(1)") != std::string::npos    ? 1
                       : declType.find("(10)") != std::string::npos ? 6
                                                                    : 11;
  std::string text = "1" + n;
  text.resize(width, '0');
  return text;
}

// The stored form "yyyy-mm-dd hh:nn:ss" as days since 1899-12-30, by the standard
// library's means, checking what the project's reader checks: the separators,
// digits only in each field, a month of the year, a day of that month and a time
// of the day. False when the text does not read.
inline bool PlainDateTime(std::string_view s, double& days) {
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
  bool ok = true;
  auto field = [&](size_t at, size_t len) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data() + at, s.data() + at + len, v);
    ok = ok && ec == std::errc() && end == s.data() + at + len && s[at] != '-' && s[at] != '+';
    return v;
  };
  int y = field(0, 4), m = field(5, 2), d = field(8, 2);
  const int h = field(11, 2), n = field(14, 2), sec = field(17, 2);
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!ok || y < 100 || m < 1 || m > 12 || d < 1 || d > kMonthDays[m - 1] + (m == 2 && leap) || h > 23 || n > 59 ||
      sec > 59)
    return false;
  y -= m <= 2;
  const int era = y / 400, yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int day = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 693899;  // 1899-12-30 is day 0
  days = day + (h * 3600 + n * 60 + sec) / 86400.0;
  return true;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vvbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

using BenchFn = std::function<void(benchmark::State&, int64_t size)>;

struct Road {
  std::string label;           // what the RATIO line names
  std::string pair;            // the registered pair it compares
  std::vector<int64_t> sizes;  // ×1, ×10, ×100
  int64_t measured;            // the size whose ratio the RATIO line gives
  std::string counter;         // a counter compared instead of the time ("" for the time)
  std::string project = "";    // the benchmarks compared ("": the pair's two sides)
  std::string raw = "";
};

inline std::vector<Road>& Roads() {
  static std::vector<Road> roads;
  return roads;
}

// Registers the pair of road at base, 10·base and 100·base; the RATIO line gives
// the ratio at measured (0: at 100·base). manualTime: each side times its
// iterations itself (SetIterationTime).
inline void RegisterPair(const std::string& road, int64_t base, const BenchFn& project, const BenchFn& raw,
                         int64_t measured = 0, benchmark::TimeUnit unit = benchmark::kMicrosecond,
                         bool manualTime = false) {
  Road r{road, road, {base, base * 10, base * 100}, measured ? measured : base * 100, ""};
  for (const auto& [side, fn] : {std::pair<const char*, BenchFn>{"project", project}, {"raw", raw}}) {
    for (int64_t n : r.sizes) {
      const std::string name = road + "/" + side + "/" + std::to_string(n);
      benchmark::internal::Benchmark* b =
          benchmark::RegisterBenchmark(name.c_str(), [fn, n](benchmark::State& s) { fn(s, n); })->Unit(unit);
      if (manualTime) b->UseManualTime();
    }
  }
  Roads().push_back(r);
}

// Another line, label, for the pair registered as pair, comparing a counter its
// benchmarks set (peak memory) instead of their time.
inline void CompareCounter(const std::string& label, const std::string& pair, const std::string& counter) {
  for (const Road& r : Roads())
    if (r.pair == pair && r.counter.empty()) {
      Road c = r;
      c.label = label;
      c.counter = counter;
      Roads().push_back(c);
      return;
    }
}

// Another line, label, comparing the project's side of pair with the project's
// side of other (at the same sizes): its RATIO is pair's time over other's, its
// GROWTH pair's and its RAW-GROWTH other's.
inline void ComparePairs(const std::string& label, const std::string& pair, const std::string& other) {
  for (const Road& r : Roads())
    if (r.pair == pair && r.counter.empty() && r.project.empty()) {
      Road c = r;
      c.label = label;
      c.project = pair + "/project";
      c.raw = other + "/project";
      Roads().push_back(c);
      return;
    }
}

// Keeps each benchmark's median time (or its one run's time when not repeated)
// and the medians of its counters.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: scripts/bench reads the lines.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // The registered name, without the suffixes a run adds ("/manual_time").
      const std::string name = r.run_name.function_name;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && (r.run_type != Run::RT_Iteration || medians_.count(name))) continue;
      if (median) medians_[name] = true;
      if (r.error_occurred) {
        failed_[name] = true;
        continue;
      }
      times_[name] = r.GetAdjustedRealTime();
      for (const auto& [key, counter] : r.counters) counters_[name][key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Whether the benchmark of that base name stopped with an error.
  bool Failed(const std::string& name) const { return failed_.count(name) > 0; }
  // The value of a benchmark by its base name; negative when it did not run.
  double Value(const std::string& name, const std::string& counter) const {
    if (failed_.count(name)) return -1;
    if (counter.empty()) {
      auto it = times_.find(name);
      return it == times_.end() ? -1 : it->second;
    }
    auto it = counters_.find(name);
    if (it == counters_.end()) return -1;
    auto c = it->second.find(counter);
    return c == it->second.end() ? -1 : c->second;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, bool> medians_;
  std::map<std::string, bool> failed_;
};

// Runs what the command line selects and prints the RATIO lines of the roads
// whose benchmarks ran.
inline int Main(int argc, char** argv) {
  // Interleaved repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  // The growth lines read medians of at least 15 repetitions.
  std::string repetitions = "--benchmark_repetitions=15";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data(), aggregates.data()});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Road& road : Roads()) {
    const std::string projectSide = road.project.empty() ? road.pair + "/project" : road.project;
    const std::string rawSide = road.raw.empty() ? road.pair + "/raw" : road.raw;
    auto value = [&](const char* side, int64_t size) {
      return reporter.Value((std::string(side) == "project" ? projectSide : rawSide) + "/" + std::to_string(size),
                            road.counter);
    };
    const double project = value("project", road.measured), raw = value("raw", road.measured);
    const double small = value("project", road.sizes.front()), large = value("project", road.sizes.back());
    bool failed = false;
    for (const std::string& side : {projectSide, rawSide})
      for (int64_t size : road.sizes) failed = failed || reporter.Failed(side + "/" + std::to_string(size));
    if (failed) {
      std::printf("RATIO %s failed: one of its benchmarks stopped with an error\n", road.label.c_str());
      continue;
    }
    if (project < 0 || raw <= 0) continue;
    // A counter (peak memory) is compared at its measured size only.
    if (!road.counter.empty()) {
      std::printf("RATIO %s %.2f\n", road.label.c_str(), project / raw);
      continue;
    }
    if (small <= 0 || large < 0) continue;
    const double units = static_cast<double>(road.sizes.back()) / static_cast<double>(road.sizes.front());
    // The raw side's own growth, for reading the project's against.
    const double rawSmall = value("raw", road.sizes.front()), rawLarge = value("raw", road.sizes.back());
    if (rawSmall > 0 && rawLarge >= 0)
      std::printf("RAW-GROWTH %s %.2f\n", road.label.c_str(), rawLarge / rawSmall / units);
    std::printf("RATIO %s %.2f GROWTH %.2f\n", road.label.c_str(), project / raw, large / small / units);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace vvbench

#define VV_BENCH_MAIN() \
  int main(int argc, char** argv) { return vvbench::Main(argc, argv); }
