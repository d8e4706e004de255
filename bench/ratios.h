// A main() for the benchmark programs that, after Google Benchmark's own
// report, prints each subject's median against the median of its floor.
//
// Benchmarks are named "<name>/<arg>" (RegisterBenchmark plus Arg) and
// run with repetitions; the median aggregate is compared, or the single
// run when there is only one. A missed target is printed, never fatal:
// the figures report, they do not fail a build.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench_ratios {

// Adds the minimum and the maximum over the repetitions to a benchmark's
// statistics. Their ratios are printed beside that of the medians: other
// work on the machine only ever adds time, so the minimums show what
// remains when it is least in the way, the maximums how far it reaches.
benchmark::internal::Benchmark* WithMin(benchmark::internal::Benchmark* b);

// Registers `fn` as "<name>/<files>" for a benchmark whose one run is long
// (a slow file system, a program under Wine): one iteration a repetition,
// real time in milliseconds, with the minimum beside the median.
template <typename Fn>
benchmark::internal::Benchmark* AddLongRun(const std::string& name, std::int64_t files,
                                           int repetitions, Fn fn) {
  return WithMin(benchmark::RegisterBenchmark(name.c_str(), fn))
      ->Arg(files)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(repetitions > 1);
}

// The metric that compares CPU time (user and system) rather than real
// time: steadier than real time on a machine that others share.
inline constexpr const char* kCpuTime = "cpu";

// `subject` measured against `floor`, by real time (metric ""), by CPU
// time (kCpuTime) or by the user counter named `metric`. `target` is the
// highest acceptable ratio; 0 shows the ratio without a target.
void Compare(std::string label, std::string subject, std::string floor, double target,
             std::string metric = "");

// Runs the benchmarks selected on the command line, then prints the
// ratios whose two sides both ran. Returns the process exit code.
int Main(int argc, char** argv);

}  // namespace bench_ratios
