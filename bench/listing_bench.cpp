// The folder listing on a local disk against the disk work it cannot
// avoid: enumerating the folder and opening and reading the head of every
// ".xml" file, one file after the other, and on two threads once the
// folder is read.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/floors.h"
#include "bench/ratios.h"
#include "bench/settings.h"
#include "eskd/file_pool.h"
#include "eskd/listing.h"
#include "os/cpus.h"
#include "tests/support/generated_folder.h"

namespace {

// Small folders list in milliseconds: more repetitions make their medians
// steady on a shared machine at little cost.
int Repetitions(std::size_t files) {
  if (files >= 1000000) return 3;
  return files >= 100000 ? 5 : 10;
}

// The folder of `files` files, generated on first use and read once, so
// that the floor and the listing both meet warm caches.
const std::string& Folder(std::size_t files) {
  static std::map<std::size_t, std::string> folders;
  auto it = folders.find(files);
  if (it != folders.end()) return it->second;
  std::string dir = bench_fixture::CachedFolder(files, bench_settings::Seed());
  bench_floors::ReadXmlHeads(dir);
  eskd::ListFolder(dir, "");
  return folders.emplace(files, dir).first->second;
}

void ListingFloor(benchmark::State& state) {
  const std::string& dir = Folder(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench_floors::ReadXmlHeads(dir));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ListingFloorOnTwoThreads(benchmark::State& state) {
  const std::string& dir = Folder(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench_floors::ReadXmlHeadsOnTwoThreads(dir));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The core's listing of the folder under `filter`.
void ListUnder(benchmark::State& state, const char* filter) {
  const std::string& dir = Folder(static_cast<std::size_t>(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<eskd::FileRow> r = eskd::ListFolder(dir, filter);
    rows = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ListingCore(benchmark::State& state) { ListUnder(state, ""); }

// The same in Swedish collation, as a Swedish user's list is ordered.
void ListingCoreSwedish(benchmark::State& state) {
  if (!std::setlocale(LC_COLLATE, "sv_SE.UTF-8")) {
    state.SkipWithError("no sv_SE.UTF-8 locale (scripts/install-deps.sh generates it)");
    return;
  }
  ListingCore(state);
  std::setlocale(LC_COLLATE, "C.UTF-8");
}

// One digit typed into the filter: the same files are read, fewer rows kept.
void ListingCoreFiltered(benchmark::State& state) { ListUnder(state, "5"); }

void Register() {
  const std::size_t sizes[] = {1000, 10000, 100000, 1000000};
  const bool one_cpu = os::UsableCpus() == 1;
  for (std::size_t n : sizes) {
    if (n > bench_settings::MaxFiles()) continue;
    for (auto [name, fn] : {std::pair{"Listing/floor", &ListingFloor},
                            std::pair{"Listing/floor-2threads", &ListingFloorOnTwoThreads},
                            std::pair{"Listing/core", &ListingCore},
                            std::pair{"Listing/core-sv", &ListingCoreSwedish}}) {
      // The listing reads on several threads: its CPU time is the whole
      // process's, and the iterations are counted by the clock on the wall.
      bench_ratios::WithMin(benchmark::RegisterBenchmark(name, fn))
          ->Arg(static_cast<std::int64_t>(n))
          ->MeasureProcessCPUTime()
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(Repetitions(n))
          ->ReportAggregatesOnly(true);
    }
    std::string N = std::to_string(n);
    // Large folders are judged against the floor on two threads, small
    // ones shown: their time is mostly the threads' start.
    const bool judged = n >= 100000;
    for (auto [subject, collation] :
         {std::pair{"Listing/core/", "C.UTF-8"}, std::pair{"Listing/core-sv/", "sv_SE.UTF-8"}}) {
      std::string what = "listing " + N + " files, " + collation;
      bench_ratios::Compare(what + " (real)", subject + N, "Listing/floor/" + N,
                            one_cpu ? 1.1 : 1.3);
      bench_ratios::Compare(what + " (real) vs 2 threads", subject + N,
                            "Listing/floor-2threads/" + N, judged && !one_cpu ? 1.1 : 0);
      bench_ratios::Compare(what + " (cpu) vs 2 threads", subject + N,
                            "Listing/floor-2threads/" + N, judged ? 1.3 : 0,
                            bench_ratios::kCpuTime);
    }
  }
  bench_ratios::WithMin(benchmark::RegisterBenchmark("Listing/core-filter5", &ListingCoreFiltered))
      ->Arg(10000)
      ->MeasureProcessCPUTime()
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(Repetitions(10000))
      ->ReportAggregatesOnly(true);
  bench_ratios::Compare("listing 10000, filter \"5\" vs floor", "Listing/core-filter5/10000",
                        "Listing/floor/10000", 1.3);
  // The growth from one size to the next, ten times the files.
  for (std::size_t n : {10000, 100000, 1000000}) {
    if (n > bench_settings::MaxFiles()) continue;
    std::string N = std::to_string(n), M = std::to_string(n / 10);
    bench_ratios::Compare("listing " + N + " vs " + M + " files (real)", "Listing/core/" + N,
                          "Listing/core/" + M, 11);
    bench_ratios::Compare("floor " + N + " vs " + M + " files (real)", "Listing/floor/" + N,
                          "Listing/floor/" + M, 11);
  }
}

}  // namespace

int main(int argc, char** argv) {
  eskd::InFlight in_flight = eskd::DefaultInFlight();
  std::printf("Listing threads: %u from the start, up to %u once files wait (%u CPUs usable)\n",
              in_flight.start, in_flight.most, os::UsableCpus());
  Register();
  return bench_ratios::Main(argc, argv);
}
