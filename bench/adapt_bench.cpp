// The adaptation against a plain copy of the same bytes that ends the same
// way: a temporary file in the folder, flushed to disk, renamed over the
// target, and the folder flushed so that the rename lasts. A gigabyte's
// adaptation also against `cp SRC DST && sync DST`, the system's own copy,
// which copies in the kernel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include "bench/ratios.h"
#include "bench/settings.h"
#include "eskd/adapt.h"
#include "tests/support/generated_folder.h"

namespace {

constexpr int kRepetitions = 5;
constexpr const char* kSource = "moms_201412_556677-8899.xml";

// A folder of its own for each source size, removed at exit.
class SourceFolders {
 public:
  ~SourceFolders() {
    std::error_code ec;
    for (const auto& [size, dir] : dirs_) std::filesystem::remove_all(dir, ec);
  }
  const std::string& For(std::size_t bytes) {
    auto it = dirs_.find(bytes);
    if (it != dirs_.end()) return it->second;
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorant-adapt-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    std::string bytes_ = bench_fixture::LargeFelUpload(bytes, bench_settings::Seed());
    std::FILE* f = std::fopen((tmpl + "/" + kSource).c_str(), "wb");
    if (!f || std::fwrite(bytes_.data(), 1, bytes_.size(), f) != bytes_.size() ||
        std::fclose(f) != 0) {
      throw std::runtime_error("kan inte skriva källfilen");
    }
    return dirs_.emplace(bytes, tmpl).first->second;
  }

 private:
  std::map<std::size_t, std::string> dirs_;
};

SourceFolders& Sources() {
  static SourceFolders folders;
  return folders;
}

// The floor: the bytes copied as they are, in 64 KiB pieces.
bool PlainCopy(const std::string& dir) {
  static char buffer[64 * 1024];
  std::string source = dir + "/" + kSource;
  std::string temp = dir + "/.kopia.tmp";
  std::string target = dir + "/Kopia_" + kSource;
  int in = ::open(source.c_str(), O_RDONLY);
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = in >= 0 && out >= 0;
  for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) > 0;) {
    ok = ::write(out, buffer, static_cast<std::size_t>(n)) == n;
  }
  ok = ok && ::fsync(out) == 0;
  if (out >= 0) ok = ::close(out) == 0 && ok;
  if (in >= 0) ::close(in);
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return ok;
}

void AdaptFloor(benchmark::State& state) {
  const std::string& dir = Sources().For(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!PlainCopy(dir)) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The system's copy of the source, flushed: the commands as a user would
// type them.
void CpFloor(benchmark::State& state) {
  const std::string& dir = Sources().For(static_cast<std::size_t>(state.range(0)));
  const std::string command = "cp '" + dir + "/" + kSource + "' '" + dir + "/Kopia_" + kSource +
                              "' && sync '" + dir + "/Kopia_" + kSource + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void AdaptCore(benchmark::State& state) {
  const std::string& dir = Sources().For(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (eskd::AdaptFile(dir, kSource, "FEL").outcome != eskd::AdaptOutcome::kCopied) {
      state.SkipWithError("adaptation failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Register() {
  for (std::int64_t size : {std::int64_t{1} << 20, std::int64_t{50} << 20}) {
    for (auto [name, fn] :
         {std::pair{"Adapt/floor", &AdaptFloor}, std::pair{"Adapt/core", &AdaptCore}}) {
      bench_ratios::WithMin(benchmark::RegisterBenchmark(name, fn))
          ->Arg(size)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions)
          ->ReportAggregatesOnly(true)
          ->UseRealTime();
    }
    std::string n = std::to_string(size);
    std::string label = "adaptation " + std::to_string(size >> 20) + " MB";
    bench_ratios::Compare(label + " (real)", "Adapt/core/" + n, "Adapt/floor/" + n, 1.5);
  }
  // A gigabyte: the copy's own work against the disk's.
  const std::int64_t gib = std::int64_t{1} << 30;
  for (auto [name, fn] :
       {std::pair{"Adapt/cp-sync", &CpFloor}, std::pair{"Adapt/core", &AdaptCore}}) {
    bench_ratios::WithMin(benchmark::RegisterBenchmark(name, fn))
        ->Arg(gib)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
  }
  const std::string n = std::to_string(gib);
  bench_ratios::Compare("adaptation 1 GiB vs cp && sync (real)", "Adapt/core/" + n,
                        "Adapt/cp-sync/" + n, 1.1);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench_ratios::Main(argc, argv);
}
