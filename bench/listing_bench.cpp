// The folder listing on a local disk against the disk work it cannot
// avoid, done one file after the other: enumerating the folder and opening
// and reading the head of every ".xml" file.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/ratios.h"
#include "bench/settings.h"
#include "eskd/file_pool.h"
#include "eskd/listing.h"
#include "os/cpus.h"
#include "tests/support/generated_folder.h"

namespace {

// Small folders list in milliseconds: more repetitions make their medians
// steady on a shared machine at little cost.
int Repetitions(std::size_t files) { return files >= 100000 ? 5 : 10; }

bool EndsInXml(const char* name) {
  std::size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* e = name + n - 4;
  return e[0] == '.' && (e[1] | 0x20) == 'x' && (e[2] | 0x20) == 'm' && (e[3] | 0x20) == 'l';
}

// The floor, as plain as it gets: every ".xml" regular file opened, its
// first 4 KiB read, closed.
std::size_t ReadXmlHeads(const std::string& folder) {
  static char buffer[4096];
  std::size_t bytes = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_type != DT_REG || !EndsInXml(e->d_name)) continue;
    int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY);
    if (fd < 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) bytes += static_cast<std::size_t>(n);
    ::close(fd);
  }
  ::closedir(dir);
  benchmark::DoNotOptimize(buffer);
  return bytes;
}

// The folder of `files` files, generated on first use and read once, so
// that the floor and the listing both meet warm caches.
const std::string& Folder(std::size_t files) {
  static std::map<std::size_t, std::string> folders;
  auto it = folders.find(files);
  if (it != folders.end()) return it->second;
  std::string dir = bench_fixture::CachedFolder(files, bench_settings::Seed());
  ReadXmlHeads(dir);
  eskd::ListFolder(dir, "");
  return folders.emplace(files, dir).first->second;
}

void ListingFloor(benchmark::State& state) {
  const std::string& dir = Folder(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadXmlHeads(dir));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ListingCore(benchmark::State& state) {
  const std::string& dir = Folder(static_cast<std::size_t>(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<eskd::FileRow> r = eskd::ListFolder(dir, "");
    rows = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One digit typed into the filter: the same files are read, fewer rows kept.
void ListingCoreFiltered(benchmark::State& state) {
  const std::string& dir = Folder(static_cast<std::size_t>(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<eskd::FileRow> r = eskd::ListFolder(dir, "5");
    rows = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Register() {
  const std::size_t sizes[] = {1000, 10000, 100000};
  for (std::size_t n : sizes) {
    if (n > bench_settings::MaxFiles()) continue;
    for (auto [name, fn] :
         {std::pair{"Listing/floor", &ListingFloor}, std::pair{"Listing/core", &ListingCore}}) {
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
    bench_ratios::Compare("listing " + N + " files (real)", "Listing/core/" + N,
                          "Listing/floor/" + N, 1.3);
    // Shown, not judged: reading on several threads spends some processor
    // time on handing files over, which the one-thread floor does not.
    bench_ratios::Compare("listing " + N + " files (cpu)", "Listing/core/" + N,
                          "Listing/floor/" + N, 0, bench_ratios::kCpuTime);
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
  if (bench_settings::MaxFiles() >= 100000) {
    bench_ratios::Compare("listing 100000 vs 10000 files (real)", "Listing/core/100000",
                          "Listing/core/10000", 11);
    bench_ratios::Compare("floor 100000 vs 10000 files (real)", "Listing/floor/100000",
                          "Listing/floor/10000", 11);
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
