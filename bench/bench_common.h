// What every benchmark binary shares: pairs of benchmarks (the project's road and
// the raw library doing the same work on the same data) at three sizes, ×1, ×10
// and ×100, and the closing lines that scripts/bench collects.
//
// Each pair is registered as "<road>/project/<n>" and "<road>/raw/<n>". The
// binary runs them repeated with Google Benchmark's random interleaving, so the
// two sides of a pair share the machine's noise, and ends with one line per road:
//   RATIO <road> <project / raw at the road's measured size> GROWTH <g>
// where g is the project's time per unit at ×100 over its time per unit at ×1
// (1 for a linear road), after a line "RAW-GROWTH <road> <g>" giving the raw
// side's. Medians of the repetitions are used throughout.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vvbench {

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
};

inline std::vector<Road>& Roads() {
  static std::vector<Road> roads;
  return roads;
}

// Registers the pair of road at base, 10·base and 100·base; the RATIO line gives
// the ratio at measured (0: at 100·base).
inline void RegisterPair(const std::string& road, int64_t base, const BenchFn& project, const BenchFn& raw,
                         int64_t measured = 0, benchmark::TimeUnit unit = benchmark::kMicrosecond) {
  Road r{road, road, {base, base * 10, base * 100}, measured ? measured : base * 100, ""};
  for (const auto& [side, fn] : {std::pair<const char*, BenchFn>{"project", project}, {"raw", raw}}) {
    for (int64_t n : r.sizes) {
      const std::string name = road + "/" + side + "/" + std::to_string(n);
      benchmark::RegisterBenchmark(name.c_str(), [fn, n](benchmark::State& s) { fn(s, n); })->Unit(unit);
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

// Keeps each benchmark's median time (or its one run's time when not repeated)
// and the medians of its counters.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: scripts/bench reads the lines.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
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
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data(), aggregates.data()});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Road& road : Roads()) {
    auto value = [&](const char* side, int64_t size) {
      return reporter.Value(road.pair + "/" + side + "/" + std::to_string(size), road.counter);
    };
    const double project = value("project", road.measured), raw = value("raw", road.measured);
    const double small = value("project", road.sizes.front()), large = value("project", road.sizes.back());
    if (project < 0 || raw <= 0 || small <= 0 || large < 0) continue;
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
