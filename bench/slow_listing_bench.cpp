// The folder listing on a slow file system, where each call waits as a
// round trip to a file server does, against what such a server allows:
// the folder enumerated and every ".xml" file opened, its first 4 KiB
// read and closed, 16 files in flight.
//
// The folder is the generated one of 1,000 files, seen through a slow view
// (tests/support/slow_fs.h) that waits 0.5 ms or 2 ms in each call. Where
// no FUSE file system can be mounted, the benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratios.h"
#include "bench/settings.h"
#include "eskd/file_pool.h"
#include "eskd/listing.h"
#include "tests/support/generated_folder.h"
#include "tests/support/slow_fs.h"

namespace {

constexpr std::size_t kFiles = 1000;
constexpr int kFloorInFlight = 16;

bool EndsInXml(const char* name) {
  std::size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* e = name + n - 4;
  return e[0] == '.' && (e[1] | 0x20) == 'x' && (e[2] | 0x20) == 'm' && (e[3] | 0x20) == 'l';
}

// The floor: the folder enumerated, then each ".xml" regular file opened,
// its first 4 KiB read and closed, by `in_flight` threads at once.
std::size_t ReadXmlHeads(const std::string& folder, int in_flight) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_type == DT_REG && EndsInXml(e->d_name)) names.emplace_back(e->d_name);
  }
  int fd_dir = ::dirfd(dir);
  std::atomic<std::size_t> next{0}, bytes{0};
  auto work = [&] {
    char buffer[4096];
    for (std::size_t i; (i = next.fetch_add(1)) < names.size();) {
      int fd = ::openat(fd_dir, names[i].c_str(), O_RDONLY);
      if (fd < 0) continue;
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) bytes += static_cast<std::size_t>(n);
      ::close(fd);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < in_flight; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  ::closedir(dir);
  return bytes;
}

// A slow view of the generated folder per delay, mounted on first use and
// unmounted when the program ends.
struct View {
  std::string mount_point;
  std::unique_ptr<testing_fixture::SlowFs> fs;
  std::string why_not;
};

View& SlowView(int delay_us) {
  static std::map<int, View> views;
  static struct Unmount {
    ~Unmount() {
      for (auto& [delay, view] : views) {
        view.fs.reset();
        std::filesystem::remove(view.mount_point);
      }
    }
  } unmount;
  auto it = views.find(delay_us);
  if (it != views.end()) return it->second;
  View& view = views[delay_us];
  std::string folder = bench_fixture::CachedFolder(kFiles, bench_settings::Seed());
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorant-slow-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    view.why_not = "no temporary folder";
    return view;
  }
  view.mount_point = tmpl;
  view.fs = testing_fixture::SlowFs::Mount(folder, view.mount_point,
                                           std::chrono::microseconds(delay_us), view.why_not);
  return view;
}

// A slow view, or the benchmark skipped with the reason.
const View* ViewOrSkip(benchmark::State& state, int delay_us) {
  View& view = SlowView(delay_us);
  if (!view.fs) {
    state.SkipWithError(view.why_not.c_str());
    return nullptr;
  }
  return &view;
}

void Floor(benchmark::State& state, int delay_us, int in_flight) {
  const View* view = ViewOrSkip(state, delay_us);
  if (!view) return;
  for (auto _ : state) benchmark::DoNotOptimize(ReadXmlHeads(view->mount_point, in_flight));
}

void Core(benchmark::State& state, int delay_us) {
  const View* view = ViewOrSkip(state, delay_us);
  if (!view) return;
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<eskd::FileRow> r = eskd::ListFolder(view->mount_point, "");
    rows = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// The reading with a fixed number of files in flight from the start: how
// the time falls with the files in flight, which decides how many the
// listing puts in flight.
void Pool(benchmark::State& state, int delay_us, unsigned in_flight) {
  const View* view = ViewOrSkip(state, delay_us);
  if (!view) return;
  for (auto _ : state) {
    os::Result<os::Folder> folder = os::Folder::Open(view->mount_point);
    if (!folder) {
      state.SkipWithError("the folder cannot be opened");
      return;
    }
    std::vector<eskd::FileRow> r =
        eskd::ReadCandidates(*folder, "", nullptr, nullptr, {in_flight, in_flight});
    benchmark::DoNotOptimize(r.data());
  }
}

void Add(const std::string& name, int repetitions, auto fn) {
  bench_ratios::AddLongRun(name, static_cast<std::int64_t>(kFiles), repetitions, fn);
}

void Register() {
  const std::string n = "/" + std::to_string(kFiles);
  for (int delay : {500, 2000}) {
    std::string at = "Slow" + std::to_string(delay) + "us";
    int reps = delay <= 500 ? 7 : 3;
    Add(at + "/floor16", reps, [delay](benchmark::State& s) { Floor(s, delay, kFloorInFlight); });
    Add(at + "/core", reps, [delay](benchmark::State& s) { Core(s, delay); });
    bench_ratios::Compare("slow fs " + std::to_string(delay) + " us a call, 1000 files",
                          at + "/core" + n, at + "/floor16" + n, 1.3);
  }
  // One file after the other: the floor of reading without threads, and
  // what the listing took before it read several files at once. Once, at
  // the shorter wait: it takes seconds.
  Add("Slow500us/floor1", 1, [](benchmark::State& s) { Floor(s, 500, 1); });
  bench_ratios::Compare("slow fs 500 us, one at a time vs 16 in flight", "Slow500us/floor1" + n,
                        "Slow500us/floor16" + n, 0);
  for (unsigned in_flight : {4u, 8u, 16u, 32u, 64u}) {
    std::string name = "Slow500us/pool" + std::to_string(in_flight);
    Add(name, 3, [in_flight](benchmark::State& s) { Pool(s, 500, in_flight); });
    bench_ratios::Compare("slow fs 500 us, " + std::to_string(in_flight) + " files in flight",
                          name + n, "Slow500us/floor16" + n, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench_ratios::Main(argc, argv);
}
