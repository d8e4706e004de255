// The Windows build's listing under Wine on the slow file system: the
// whole `vorant-cli.exe list` of 1,000 files, each call of the file system
// waiting 0.5 ms, against the plain Win32 floor (win32_list_floor.exe:
// FindFirstFileW, then CreateFileW, ReadFile of 4 KiB and CloseHandle) with
// 16 files in flight, both started the same way under the same wineserver.
//
// bench/run.sh builds the two programs and names them in VORANT_WINDOWS_CLI
// and VORANT_WIN32_FLOOR; without them, or without Wine or FUSE, the
// benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratios.h"
#include "bench/settings.h"
#include "tests/support/generated_folder.h"
#include "tests/support/slow_fs.h"

extern char** environ;

namespace {

constexpr std::size_t kFiles = 1000;
constexpr int kDelayUs = 500;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

struct View {
  std::string mount_point;
  std::string windows_path;  // the mount point as Wine's drive Z: shows it
  std::unique_ptr<testing_fixture::SlowFs> fs;
  std::string why_not;
  ~View() {
    fs.reset();
    if (!mount_point.empty()) std::filesystem::remove(mount_point);
  }
};

void Mount(View& v) {
  std::string folder = bench_fixture::CachedFolder(kFiles, bench_settings::Seed());
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorant-wine-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    v.why_not = "no temporary folder";
    return;
  }
  v.mount_point = tmpl;
  v.fs = testing_fixture::SlowFs::Mount(folder, v.mount_point, std::chrono::microseconds(kDelayUs),
                                        v.why_not);
  v.windows_path = "Z:" + v.mount_point;
  for (char& c : v.windows_path) c = c == '/' ? '\\' : c;
}

View& SlowView() {
  static View view;
  static bool mounted = (Mount(view), true);
  (void)mounted;
  return view;
}

// Runs `wine program args...`; the number of lines it wrote, or -1 when it
// failed.
long RunUnderWine(const std::string& program, const std::vector<std::string>& args) {
  std::string wine = Env("WINE").empty() ? "wine" : Env("WINE");
  std::vector<std::string> words = {wine, program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::string out = (std::filesystem::temp_directory_path() / "vorant-wine-bench.out").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  long lines = 0;
  if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) lines += c == '\n';
    std::fclose(f);
  }
  return lines;
}

// Runs the program named in `program_variable` with `before`, the slow
// folder, and `after` as its arguments.
void Run(benchmark::State& state, const char* program_variable,
         const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::string program = Env(program_variable);
  if (program.empty()) {
    state.SkipWithError((std::string(program_variable) + " not set: no Windows build").c_str());
    return;
  }
  View& view = SlowView();
  if (!view.fs) {
    state.SkipWithError(view.why_not.c_str());
    return;
  }
  std::vector<std::string> args = before;
  args.push_back(view.windows_path);
  args.insert(args.end(), after.begin(), after.end());
  long lines = 0;
  for (auto _ : state) {
    lines = RunUnderWine(program, args);
    if (lines < 0) {
      state.SkipWithError(("failed under Wine: " + program).c_str());
      return;
    }
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void Add(const std::string& name, int repetitions, auto fn) {
  bench_ratios::AddLongRun(name, static_cast<std::int64_t>(kFiles), repetitions, fn);
}

void Register() {
  const std::string n = "/" + std::to_string(kFiles);
  Add("Wine/floor16", 3, [](benchmark::State& s) { Run(s, "VORANT_WIN32_FLOOR", {}, {"16"}); });
  Add("Wine/floor32", 3, [](benchmark::State& s) { Run(s, "VORANT_WIN32_FLOOR", {}, {"32"}); });
  Add("Wine/floor1", 3, [](benchmark::State& s) { Run(s, "VORANT_WIN32_FLOOR", {}, {"1"}); });
  // The floor opening names as the enumeration yields them, as the
  // listing does, rather than after the whole folder has been read.
  Add("Wine/floor16_while_listing", 3, [](benchmark::State& s) {
    Run(s, "VORANT_WIN32_FLOOR", {}, {"16", "while-listing"});
  });
  Add("Wine/floor32_while_listing", 3, [](benchmark::State& s) {
    Run(s, "VORANT_WIN32_FLOOR", {}, {"32", "while-listing"});
  });
  Add("Wine/cli", 3, [](benchmark::State& s) { Run(s, "VORANT_WINDOWS_CLI", {"list"}, {}); });
  bench_ratios::Compare("vorant-cli.exe list under Wine, slow fs, 1000 files", "Wine/cli" + n,
                        "Wine/floor16" + n, 1.3);
  // The listing grows to 32 files in flight where files wait.
  bench_ratios::Compare("vorant-cli.exe list vs the floor with 32 in flight", "Wine/cli" + n,
                        "Wine/floor32" + n, 1.1);
  bench_ratios::Compare("Win32 floor 16 in flight, opening while listing",
                        "Wine/floor16_while_listing" + n, "Wine/floor16" + n, 0);
  bench_ratios::Compare("Win32 floor 32 in flight, opening while listing",
                        "Wine/floor32_while_listing" + n, "Wine/floor32" + n, 0);
  bench_ratios::Compare("vorant-cli.exe list vs the floor opening while listing, 32 in flight",
                        "Wine/cli" + n, "Wine/floor32_while_listing" + n, 0);
  bench_ratios::Compare("Win32 floor one at a time vs 16 in flight", "Wine/floor1" + n,
                        "Wine/floor16" + n, 0);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench_ratios::Main(argc, argv);
}
