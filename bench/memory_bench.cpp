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
#include <system_error>
#include <vector>

#include "bench/floors.h"
#include "bench/ratios.h"
#include "bench/settings.h"
#include "tests/support/generated_folder.h"

namespace {

constexpr int kRepetitions = 3;
constexpr const char* kPeak = "peak_rss_kb";
constexpr const char* kSource = "moms_201412_556677-8899.xml";

struct Child {
  double seconds = 0;
  long peak_kb = 0;
  int status = -1;
};

// Runs `program` (vorant-cli by default) with `args`, its output thrown
// away.
Child RunCli(const std::vector<std::string>& args, std::string program = VORANT_CLI) {
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  std::vector<std::string> env;  // "NAME=value" words set the child's environment
  for (std::string& a : copy) {
    if (a.find('=') != std::string::npos && a.find('/') > a.find('=')) {
      env.push_back(a);
    } else {
      argv.push_back(a.data());
    }
  }
  argv.push_back(nullptr);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (std::string& e : env) ::putenv(e.data());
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

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    throw std::runtime_error("kan inte skriva " + path);
  }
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
    WriteBytes(dir + "/" + kSource, bench_fixture::LargeFelUpload(bytes, bench_settings::Seed()));
    return dir + "/" + kSource;
  }
};

// A file that begins with `head` and then holds a line of a gigabyte of
// zero bytes, sparse on disk, followed by `tail`.
void WriteWithGigabyteLine(const std::string& path, const std::string& head,
                           const std::string& tail) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0 && ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
            ::lseek(fd, 1ll << 30, SEEK_CUR) > 0 &&
            ::write(fd, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("kan inte skriva " + path);
}

Scratch& Dirs() {
  static Scratch scratch;
  return scratch;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args,
             const std::string& program) {
  Child c;
  for (auto _ : state) {
    c = RunCli(args, program);
    state.SetIterationTime(c.seconds);
  }
  if (!WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0) {
    state.SkipWithError("vorant-cli failed");
    return;
  }
  state.counters[kPeak] = static_cast<double>(c.peak_kb);
}

// The floor of a listing's memory, run as a process of its own: this
// program again, told to read the folder as bench/floors.h does on two
// threads, holding the names.
constexpr const char* kFloorFlag = "--floor-on-two-threads";

void Add(const std::string& name, std::vector<std::string> args,
         const std::string& program = VORANT_CLI) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [args, program](benchmark::State& s) { Measure(s, args, program); })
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

  // A million files in Swedish collation against the floor that holds
  // their names.
  if (bench_settings::MaxFiles() >= 1000000) {
    const std::string million = bench_fixture::CachedFolder(1000000, bench_settings::Seed());
    Add("Memory/list/1000000-files-sv", {"list", "LC_ALL=sv_SE.UTF-8", million});
    Add("Memory/floor-2threads/1000000-files", {kFloorFlag, million}, "/proc/self/exe");
    bench_ratios::Compare("list memory, 1000000 files, sv_SE.UTF-8 vs 2-thread floor",
                          "Memory/list/1000000-files-sv", "Memory/floor-2threads/1000000-files",
                          2.0, kPeak);
  }

  Add("Memory/adapt/tiny-source", {"adapt", Dirs().Source(2000)});
  Add("Memory/adapt/50MB-source", {"adapt", Dirs().Source(50u << 20)});
  bench_ratios::Compare("adapt memory, 50 MB vs tiny source", "Memory/adapt/50MB-source",
                        "Memory/adapt/tiny-source", 1.1, kPeak);

  // One line of a gigabyte: what the rules read of it costs a buffer, no
  // more. The "FEL" upload's body is that line.
  const std::string huge_dir = Dirs().Folder();
  const std::string huge = huge_dir + "/" + kSource;
  WriteWithGigabyteLine(huge,
                        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE eSKDUpload PUBLIC "
                        "\"-//Skatteverket, Sweden//DTD Skatteverket eSKDUpload-DTD Version 3.0"
                        "//SV\">\r\n<eSKDUpload Version=\"3.0\">\r\n"
                        "<OrgNr>556677-8899</OrgNr>\r\n<Moms>\r\n<Period>201412</Period>\r\n",
                        "\r\n</Moms>\r\n</eSKDUpload>\r\n");
  Add("Memory/list/1GB-line", {"list", huge_dir});
  bench_ratios::Compare("list memory, a 1 GB line vs empty folder", "Memory/list/1GB-line",
                        "Memory/list/empty-folder", 1.1, kPeak);
  Add("Memory/adapt/1GB-line", {"adapt", huge});
  bench_ratios::Compare("adapt memory, a 1 GB line vs tiny source", "Memory/adapt/1GB-line",
                        "Memory/adapt/tiny-source", 1.1, kPeak);

  // default-folder over a registry file with a gigabyte line before the
  // value it looks for, against a small one.
  const std::string small_prefix = Dirs().Folder();
  const std::string huge_prefix = Dirs().Folder();
  const std::string reg_head = "WINE REGISTRY Version 2\n#arch=win32\n\n";
  const std::string reg_tail =
      "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\LumoBok.Exe]\n"
      "\"BokIni\"=\"C:\\\\Bok\\\\\"\n";
  WriteWithGigabyteLine(huge_prefix + "/system.reg", reg_head, reg_tail);
  WriteBytes(small_prefix + "/system.reg", reg_head + reg_tail);
  Add("Memory/default-folder/small-registry", {"default-folder", "WINEPREFIX=" + small_prefix});
  Add("Memory/default-folder/1GB-line-registry", {"default-folder", "WINEPREFIX=" + huge_prefix});
  bench_ratios::Compare("default-folder memory, a 1 GB registry line vs a small registry",
                        "Memory/default-folder/1GB-line-registry",
                        "Memory/default-folder/small-registry", 1.1, kPeak);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kFloorFlag) {
    return bench_floors::ReadXmlHeadsOnTwoThreads(argv[2]) > 0 ? 0 : 1;
  }
  Register();
  return bench_ratios::Main(argc, argv);
}
