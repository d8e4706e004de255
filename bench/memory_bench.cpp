// Peak resident memory of vorant-cli, taken from the finished child by
// wait4: a big folder or a big source against an empty folder or a tiny
// source. What a command keeps should grow with the rows it lists, never
// with the files or bytes it reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/generated_folder.h"
#include "bench/ratios.h"
#include "bench/settings.h"

namespace {

constexpr int kRepetitions = 3;
constexpr const char* kPeak = "peak_rss_kb";
constexpr const char* kSource = "moms_201412_556677-8899.xml";

struct Child {
  double seconds = 0;
  long peak_kb = 0;
  int status = -1;
};

// Runs vorant-cli with `args`, its output thrown away.
Child RunCli(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = VORANT_CLI;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Child c;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &c.status, 0, &usage) == pid) c.peak_kb = usage.ru_maxrss;
  c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return c;
}

std::string TempFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorant-mem-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  return tmpl;
}

// Folders made for this run, removed at exit.
struct Scratch {
  std::vector<std::string> dirs;
  ~Scratch() {
    std::error_code ec;
    for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
  }
  std::string Folder() {
    dirs.push_back(TempFolder());
    return dirs.back();
  }
  // A folder holding one "FEL" upload of about `bytes` bytes.
  std::string Source(std::size_t bytes) {
    std::string dir = Folder();
    std::string data = bench_fixture::LargeFelUpload(bytes, bench_settings::Seed());
    std::FILE* f = std::fopen((dir + "/" + kSource).c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
      throw std::runtime_error("kan inte skriva källfilen");
    }
    return dir + "/" + kSource;
  }
};

Scratch& Dirs() {
  static Scratch scratch;
  return scratch;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args) {
  Child c;
  for (auto _ : state) {
    c = RunCli(args);
    state.SetIterationTime(c.seconds);
  }
  if (!WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0) {
    state.SkipWithError("vorant-cli failed");
    return;
  }
  state.counters[kPeak] = static_cast<double>(c.peak_kb);
}

void Add(const std::string& name, std::vector<std::string> args) {
  benchmark::RegisterBenchmark(name.c_str(), [args](benchmark::State& s) { Measure(s, args); })
      ->Iterations(1)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void Register() {
  Add("Memory/list/empty-folder", {"list", Dirs().Folder()});
  const std::size_t files = bench_settings::MaxFiles() >= 100000 ? 100000 : 10000;
  const std::string big = bench_fixture::CachedFolder(files, bench_settings::Seed());
  const std::string n = std::to_string(files);
  Add("Memory/list/" + n + "-files", {"list", big});
  // A filter no organisation number begins with: every file is read, no row kept.
  Add("Memory/list/" + n + "-files-no-rows", {"list", "--orgnr", "X", big});
  bench_ratios::Compare("list memory, " + n + " files, no rows vs empty folder",
                        "Memory/list/" + n + "-files-no-rows", "Memory/list/empty-folder", 1.1,
                        kPeak);
  bench_ratios::Compare("list memory, " + n + " files, all rows vs empty folder",
                        "Memory/list/" + n + "-files", "Memory/list/empty-folder", 0, kPeak);

  Add("Memory/adapt/tiny-source", {"adapt", Dirs().Source(2000)});
  Add("Memory/adapt/50MB-source", {"adapt", Dirs().Source(50u << 20)});
  bench_ratios::Compare("adapt memory, 50 MB vs tiny source", "Memory/adapt/50MB-source",
                        "Memory/adapt/tiny-source", 1.1, kPeak);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench_ratios::Main(argc, argv);
}
