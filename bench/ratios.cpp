#include "bench/ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "os/cpus.h"

namespace bench_ratios {

namespace {

struct Comparison {
  std::string label, subject, floor;
  double target;
  std::string metric;
};

std::vector<Comparison>& Comparisons() {
  static std::vector<Comparison> all;
  return all;
}

// Keeps the median of every benchmark while the console reporter prints.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      bool min = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      bool max = run.run_type == Run::RT_Aggregate && run.aggregate_name == "max";
      if (!single && !median && !min && !max) continue;
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
      Figures& f = min ? mins_[key] : max ? maxs_[key] : figures_[key];
      f.seconds = run.GetAdjustedRealTime() * Seconds(run.time_unit);
      f.cpu_seconds = run.GetAdjustedCPUTime() * Seconds(run.time_unit);
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
    }
  }

  struct Figures {
    double seconds = 0;
    double cpu_seconds = 0;
    std::map<std::string, double> counters;
  };
  const Figures* Find(const std::string& key) const {
    auto it = figures_.find(key);
    return it == figures_.end() ? nullptr : &it->second;
  }
  const Figures* FindMin(const std::string& key) const {
    auto it = mins_.find(key);
    return it == mins_.end() ? nullptr : &it->second;
  }
  const Figures* FindMax(const std::string& key) const {
    auto it = maxs_.find(key);
    return it == maxs_.end() ? nullptr : &it->second;
  }

 private:
  static double Seconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      case benchmark::kSecond: return 1;
    }
    return 1;
  }
  std::map<std::string, Figures> figures_;
  std::map<std::string, Figures> mins_;
  std::map<std::string, Figures> maxs_;
};

bool Value(const CollectingReporter::Figures& f, const std::string& metric, double& out) {
  if (metric.empty()) {
    out = f.seconds;
    return true;
  }
  if (metric == kCpuTime) {
    out = f.cpu_seconds;
    return true;
  }
  auto it = f.counters.find(metric);
  if (it == f.counters.end()) return false;
  out = it->second;
  return true;
}

std::string Show(double v, const std::string& metric) {
  char buf[64];
  if (metric.empty() || metric == kCpuTime) {
    if (v >= 1)
      std::snprintf(buf, sizeof buf, "%.3f s", v);
    else if (v >= 1e-3)
      std::snprintf(buf, sizeof buf, "%.2f ms", v * 1e3);
    else
      std::snprintf(buf, sizeof buf, "%.1f us", v * 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f %s", v, metric.c_str());
  }
  return buf;
}

}  // namespace

benchmark::internal::Benchmark* WithMin(benchmark::internal::Benchmark* b) {
  return b
      ->ComputeStatistics("min",
                          [](const std::vector<double>& v) {
                            return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
                          })
      ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
      });
}

void Compare(std::string label, std::string subject, std::string floor, double target,
             std::string metric) {
  Comparisons().push_back(
      {std::move(label), std::move(subject), std::move(floor), target, std::move(metric)});
}

int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  bool header = false;
  for (const Comparison& c : Comparisons()) {
    const CollectingReporter::Figures* s = reporter.Find(c.subject);
    const CollectingReporter::Figures* f = reporter.Find(c.floor);
    double sv = 0, fv = 0;
    if (!s || !f || !Value(*s, c.metric, sv) || !Value(*f, c.metric, fv) || fv <= 0) continue;
    if (!header) {
      std::printf("\nRatios (medians, %u CPUs usable):\n", os::UsableCpus());
      header = true;
    }
    double ratio = sv / fv;
    std::printf("  %-52s %14s / %14s = %6.2fx", c.label.c_str(), Show(sv, c.metric).c_str(),
                Show(fv, c.metric).c_str(), ratio);
    const CollectingReporter::Figures* smin = reporter.FindMin(c.subject);
    const CollectingReporter::Figures* fmin = reporter.FindMin(c.floor);
    double smv = 0, fmv = 0;
    if (smin && fmin && Value(*smin, c.metric, smv) && Value(*fmin, c.metric, fmv) && fmv > 0) {
      std::printf("  (min %5.2fx)", smv / fmv);
    }
    const CollectingReporter::Figures* smax = reporter.FindMax(c.subject);
    const CollectingReporter::Figures* fmax = reporter.FindMax(c.floor);
    double sxv = 0, fxv = 0;
    if (smax && fmax && Value(*smax, c.metric, sxv) && Value(*fmax, c.metric, fxv) && fxv > 0) {
      std::printf("  (max %5.2fx)", sxv / fxv);
    }
    if (c.target > 0) {
      std::printf("  (target <= %.2fx)  %s", c.target, ratio <= c.target ? "ok" : "MISSED");
    }
    std::printf("\n");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace bench_ratios
