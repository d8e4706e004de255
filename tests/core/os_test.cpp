// The operating-system layer's portable parts: paths, Windows-1252,
// cancelling the calls of a task, the work started off a thread, the CPUs
// the process may use and the read buffer under the line readers.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "os/cancel.h"
#include "os/cpus.h"
#include "os/os.h"
#include "os/read_buffer.h"
#include "os/testing.h"
#include "os/thread.h"
#include "os/windows_names.h"
#include "tests/support/fixture.h"
#include "text/windows1252.h"

namespace {

TEST(Paths, JoinAndSplit) {
  struct Case {
    std::string folder, name, joined;
  } joins[] = {
#ifdef _WIN32
      {"/a", "b.xml", "/a\\b.xml"},  // joined with the system's own separator
      {"C:\\", "b.xml", "C:\\b.xml"},
#else
      {"/a", "b.xml", "/a/b.xml"},
#endif
      {"/a/", "b.xml", "/a/b.xml"},   {"/", "b.xml", "/b.xml"}, {"", "b.xml", "b.xml"},
  };
  for (const Case& c : joins) EXPECT_EQ(os::JoinPath(c.folder, c.name), c.joined) << c.joined;

  struct Split {
    std::string path, folder, name;
  } splits[] = {
      {"b.xml", ".", "b.xml"},
      {"a/b.xml", "a", "b.xml"},
      {"/b.xml", "/", "b.xml"},
      {"/x/y/-b.xml", "/x/y", "-b.xml"},
      {"a/", "a", ""},
#ifdef _WIN32
      {"C:\\b.xml", "C:\\", "b.xml"},
      {"C:\\x/y\\b.xml", "C:\\x/y", "b.xml"},
      {"C:b.xml", "C:", "b.xml"},  // in drive C's current folder, not a name "C:b.xml"
#endif
  };
  for (const Split& c : splits) {
    os::SplitResult r = os::SplitPath(c.path);
    EXPECT_EQ(r.folder, c.folder) << c.path;
    EXPECT_EQ(r.name, c.name) << c.path;
  }
}

// Every failure names the path it concerns, as the caller named it, so
// that a message can say where without building the path again.
TEST(Errors, NameThePathTheyConcern) {
  testing_fixture::TempDir dir;
  dir.MakeDir("sub");
  const std::string missing = dir.Path("missing");
  os::Result<os::Folder> opened = os::Folder::Open(dir.path());
  ASSERT_TRUE(opened) << opened.error().Text();
  os::Folder& folder = *opened;
  // Each call's failure, or an Error that is ok() when the call succeeded.
  struct Case {
    const char* what;
    std::function<os::Error()> failure;
    int code;
    std::string path;
  } cases[] = {
      {"missing folder", [&] { return os::Folder::Open(missing).error(); }, os::kErrNotFound,
       missing},
      {"missing entry",
       [&] { return folder.OpenForReading("missing.xml", os::Kind::kFile).error(); },
       os::kErrNotFound, dir.Path("missing.xml")},
      {"folder opened as a file",
       [&] { return folder.OpenForReading("sub", os::Kind::kLink).error(); }, os::kErrIsFolder,
       dir.Path("sub")},
      {"folder in the target's place", [&] { return folder.Replace("sub").error(); },
       os::kErrIsFolder, dir.Path("sub")},
      {"missing path", [&] { return os::PathInfo(missing).error(); }, os::kErrNotFound, missing},
      {"missing entry's state", [&] { return folder.EntryInfo("missing.xml").error(); },
       os::kErrNotFound, dir.Path("missing.xml")},
  };
  for (const Case& c : cases) {
    os::Error e = c.failure();
    ASSERT_FALSE(e.ok()) << c.what;
    EXPECT_EQ(e.code, c.code) << c.what;
    EXPECT_EQ(e.path, c.path) << c.what;
  }
}

// The program's own meanings have codes of their own and their own words,
// the same on every system; a system's code that once stood for one of
// them keeps the system's text.
TEST(Errors, OwnMeaningsAreNoSystemCode) {
  struct Case {
    int code;
    std::string text;
  } own[] = {
      {os::kErrIsFolder, "en mapp, ingen fil"},
      {os::kErrInvalid, "ingen vanlig fil"},
      {os::kErrSameFile, "målfilen är källfilen själv"},
      {os::kErrNamesUsedUp, "inget ledigt namn för en tillfällig fil i mappen"},
      {os::kErrOtherName,
       "systemet har filen under ett namn som skiljer sig i versaler och gemener"},
  };
  for (const Case& c : own) EXPECT_EQ(os::Error(c.code).Text(), c.text);
#ifndef _WIN32
  for (int system : {EINVAL, EEXIST, ESTALE}) {
    EXPECT_EQ(os::Error(system).Text(), std::strerror(system)) << system;
  }
#endif
}

// The processors' worth of time granted along the process's cgroup and its
// ancestors, as the kernel's files give it: the hybrid layout (v1
// controllers beside the unified hierarchy), a container that sees its
// own cgroup as "/", limits on an ancestor, and texts that grant nothing.
TEST(Cpus, CgroupQuotaIsTheSmallestAlongTheWayUp) {
  struct Case {
    const char* what;
    std::string proc_self_cgroup;
    std::map<std::string, std::string> cpu_max;  // by cgroup path
    std::optional<unsigned> cpus;
  };
  const std::string hybrid =
      "12:cpu,cpuacct:/user.slice\n4:memory:/user.slice/app\n1:name=systemd:/x\n";
  const std::vector<Case> cases = {
      {"two processors' worth", "0::/app\n", {{"/app", "200000 100000\n"}}, 2},
      {"a part rounds up", "0::/app\n", {{"/app", "150000 100000\n"}}, 2},
      {"less than one is one", "0::/app\n", {{"/app", "5000 100000\n"}}, 1},
      {"no limit", "0::/app\n", {{"/app", "max 100000\n"}}, std::nullopt},
      {"no limit here, one above",
       "0::/a/b/c\n",
       {{"/a/b/c", "max 100000\n"}, {"/a", "300000 100000\n"}},
       3},
      {"the smallest on the way counts",
       "0::/a/b\n",
       {{"/a/b", "800000 100000\n"}, {"/a", "400000 200000\n"}, {"/", "600000 100000\n"}},
       2},
      {"a container's own root", "0::/\n", {{"/", "100000 100000\n"}}, 1},
      {"other periods", "0::/q\n", {{"/q", "250000 50000"}}, 5},
      {"hybrid: the unified line after the v1 ones",
       hybrid + "0::/user.slice/app\n",
       {{"/user.slice/app", "350000 100000\n"}},
       4},
      {"hybrid without cpu.max files", hybrid + "0::/user.slice/app\n", {}, std::nullopt},
      {"v1 alone: no unified hierarchy", hybrid, {{"/", "100000 100000\n"}}, std::nullopt},
      {"a path with a colon", "0::/a:b\n", {{"/a:b", "200000 100000\n"}}, 2},
      {"period 0 is no text", "0::/p\n", {{"/p", "100000 0\n"}}, std::nullopt},
      {"no period", "0::/p\n", {{"/p", "100000\n"}}, std::nullopt},
      {"not numbers", "0::/p\n", {{"/p", "lots 100000\n"}}, std::nullopt},
      {"a line that only starts like it", "10::/p\n", {{"/p", "100000 100000\n"}}, std::nullopt},
      {"empty file", "", {{"/", "100000 100000\n"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<unsigned> got = os::CpusOfCgroups(c.proc_self_cgroup, [&](std::string_view path) {
      auto it = c.cpu_max.find(std::string(path));
      return it == c.cpu_max.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(got, c.cpus) << c.what;
  }
}

// The cgroups are asked from the process's own up to the root, each once.
TEST(Cpus, EveryAncestorIsAskedOnce) {
  std::vector<std::string> asked;
  (void)os::CpusOfCgroups("0::/a/b/c\n", [&](std::string_view path) {
    asked.emplace_back(path);
    return std::nullopt;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"/a/b/c", "/a/b", "/a", "/"}));
}

// What a read of a ReadBuffer gave: "bytes", "none", or the failure.
std::string Gave(const os::Result<bool>& read) {
  if (!read) return "failed " + std::to_string(read.error().code) + " " + read.error().path;
  return *read ? "bytes" : "none";
}

// Reads that begin small and double, the bytes not yet taken kept at the
// front, the data ended where a reader says so, and the end of the file.
TEST(ReadBuffer, GrowsKeepsWhatIsNotTakenAndEnds) {
  testing_fixture::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
  dir.Write("f", bytes);
  os::Result<os::Folder> folder = os::Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().Text();
  os::Result<os::File> file = folder->OpenForReading("f", os::Kind::kFile);
  ASSERT_TRUE(file) << file.error().Text();

  os::ReadBuffer buffer(&*file, 450, 100);
  ASSERT_EQ(Gave(buffer.Refill()), "bytes");
  EXPECT_EQ(std::string_view(buffer.begin(), buffer.size()), bytes.substr(0, 100));
  ASSERT_EQ(Gave(buffer.ReadMore()), "bytes");  // 200 more
  EXPECT_EQ(buffer.size(), 300u);
  buffer.Take(250);
  ASSERT_EQ(Gave(buffer.ReadMore()), "bytes");  // the 50 not taken, then 400 more: a full buffer
  EXPECT_EQ(std::string_view(buffer.begin(), buffer.size()), bytes.substr(250, 450));
  EXPECT_EQ(Gave(buffer.ReadMore()), "none") << "no room left: nothing read";
  EXPECT_FALSE(buffer.at_end());
  buffer.Take(450);
  ASSERT_EQ(Gave(buffer.Refill()), "bytes");  // the remaining 300
  EXPECT_EQ(std::string_view(buffer.begin(), buffer.size()), bytes.substr(700));
  buffer.Take(300);
  EXPECT_EQ(Gave(buffer.Refill()), "none");
  EXPECT_TRUE(buffer.at_end());
  EXPECT_EQ(Gave(buffer.ReadMore()), "none");

  // Ended by the reader: nothing past that is delivered or read.
  buffer.Reset(*file);  // the same handle, at its end: nothing comes
  EXPECT_EQ(Gave(buffer.Refill()), "none");
  os::ReadBuffer memory(std::string_view(bytes).substr(0, 40));
  memory.Take(5);
  memory.EndAt(10);
  EXPECT_EQ(std::string_view(memory.begin(), memory.size()), bytes.substr(5, 10));
  EXPECT_EQ(Gave(memory.ReadMore()), "none");
  EXPECT_TRUE(memory.at_end());
}

#ifndef _WIN32
// Only POSIX opens a folder as a file, which makes a read fail. The
// failure comes out of the read that meets it, and out of every later
// one, which asks the system nothing more; a Reset starts over.
TEST(ReadBuffer, AFailedReadIsWhatTheReadAndEveryLaterOneGive) {
  testing_fixture::TempDir dir;
  dir.Write("f", "bytes\n");
  os::File folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY), dir.path());
  ASSERT_TRUE(folder.is_open());
  const std::string failed = "failed " + std::to_string(os::kErrIsFolder) + " " + dir.path();
  os::ReadBuffer buffer(&folder, 64, 16);
  EXPECT_EQ(Gave(buffer.Refill()), failed);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(Gave(buffer.ReadMore()), failed);
  EXPECT_EQ(Gave(buffer.Refill()), failed);

  os::Result<os::File> file = os::OpenForReading(dir.Path("f"));
  ASSERT_TRUE(file) << file.error().Text();
  buffer.Reset(*file);
  EXPECT_EQ(Gave(buffer.Refill()), "bytes");
  EXPECT_EQ(std::string_view(buffer.begin(), buffer.size()), "bytes\n");
}
#endif

// Every entry once, "." and ".." left out, with what the listing says of
// it; then the end, which is no failure, as often as it is asked. The
// names are held in the folder's own storage: a long name followed by a
// short one must not keep a piece of the long one.
TEST(Folder, NextGivesEachEntryOnceThenTheEndAndNoFailure) {
  testing_fixture::TempDir dir;
  const std::string long_name = "Årsredovisning för företaget 2014, slutlig.xml";
  dir.Write(long_name, "x");
  dir.Write("a.xml", "y");
  dir.MakeDir("sub");
  os::Result<os::Folder> folder = os::Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().Text();
  std::map<std::string, os::Kind> listed;
  os::Entry entry;
  os::Result<bool> more = true;
  int entries = 0;
  while ((more = folder->Next(entry)) && *more) {
    listed[std::string(entry.name)] = entry.kind;
    ++entries;
  }
  ASSERT_TRUE(more) << more.error().Text();
  EXPECT_EQ(entries, 3);
  // A system that does not say what an entry is lets the listing call it
  // a link, to be looked at when opened.
  const auto is = [&](const std::string& name, os::Kind kind) {
    return listed.count(name) && (listed[name] == kind || listed[name] == os::Kind::kLink);
  };
  EXPECT_TRUE(is(long_name, os::Kind::kFile));
  EXPECT_TRUE(is("a.xml", os::Kind::kFile));
  EXPECT_TRUE(is("sub", os::Kind::kFolder));
  for (int i = 0; i < 2; ++i) {
    os::Result<bool> again = folder->Next(entry);
    ASSERT_TRUE(again) << again.error().Text();
    EXPECT_FALSE(*again);
  }
}

#ifndef _WIN32
// A process pinned to one processor, the lowest or the highest this one
// may use (a count of the set, not its highest number), counts one,
// whatever the machine has.
TEST(Cpus, AProcessPinnedToOneProcessorCountsOne) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0) << std::strerror(errno);
  std::vector<int> mine;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) mine.push_back(cpu);
  }
  ASSERT_FALSE(mine.empty());
  for (int cpu : {mine.front(), mine.back()}) {
    pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(200);
      _exit(static_cast<int>(std::min(os::UsableCpus(), 100u)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "pinned to processor " << cpu;
  }
}
#endif

// What Windows would take for something other than a file of that name:
// a data stream, the current folder of a drive, a device. The rule is
// the same text on every system; only the Windows build applies it.
TEST(WindowsNames, StreamsDriveRelativePathsAndDevicesAreRefused) {
  struct Case {
    std::string path;
    int refusal;
  } cases[] = {
      {"f.xml", 0},
      {"C:\\data\\f.xml", 0},
      {"C:/data/f.xml", 0},
      {"\\\\server\\share\\f.xml", 0},
      {"\\\\?\\C:\\data\\f.xml", 0},
      {"\\\\?\\UNC\\server\\share\\f.xml", 0},
      {"data\\..\\.\\f.xml", 0},
      {"console.xml", 0},
      {"nul_1.xml", 0},
      {"COM10.xml", 0},
      {"COM0.xml", 0},
      {"LPT.xml", 0},
      {"Anpassad_con.xml", 0},
      {"dir.con\\f.xml", 0},
      {"f.xml:hidden", os::kErrStreamName},
      {"C:\\data\\f.xml:hidden:$DATA", os::kErrStreamName},
      {"C:\\data:x\\f.xml", os::kErrStreamName},
      {"\\\\?\\C:\\f.xml:s", os::kErrStreamName},
      {"C:f.xml", os::kErrDriveRelative},
      {"c:", os::kErrDriveRelative},
      {"C:..\\f.xml", os::kErrDriveRelative},
      {"CON", os::kErrDeviceName},
      {"con.xml", os::kErrDeviceName},
      {"Nul.tar.gz", os::kErrDeviceName},
      {"aux", os::kErrDeviceName},
      {"PRN.xml", os::kErrDeviceName},
      {"com1.xml", os::kErrDeviceName},
      {"LPT9", os::kErrDeviceName},
      {"COM\xC2\xB9.xml", os::kErrDeviceName},  // COM¹: Windows counts ¹ ² ³ as digits
      {"lpt\xC2\xB3", os::kErrDeviceName},
      {"NUL .xml", os::kErrDeviceName},  // spaces before the extension are dropped
      {"con.", os::kErrDeviceName},      // and trailing dots and spaces
      {"con  ", os::kErrDeviceName},
      {"C:\\data\\nul.xml", os::kErrDeviceName},
      {"C:\\aux\\f.xml", os::kErrDeviceName},
      {"\\\\.\\COM1", os::kErrDeviceName},
      {"\\\\.\\C:\\f.xml", os::kErrDeviceName},  // the device namespace
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::WindowsPathRefusal(c.path).code, c.refusal) << c.path;
    os::Error checked = os::CheckPath(c.path);
#ifdef _WIN32
    EXPECT_EQ(checked.code, c.refusal) << c.path;
    if (c.refusal) {
      EXPECT_EQ(checked.path, c.path);
    }
#else
    EXPECT_TRUE(checked.ok()) << c.path << ": the names are this system's to take";
#endif
  }
  // A single name: its colon is a stream wherever it stands.
  EXPECT_EQ(os::WindowsNameRefusal("C:f.xml").code, os::kErrStreamName);
  EXPECT_EQ(os::WindowsNameRefusal("com2.XML").code, os::kErrDeviceName);
  EXPECT_TRUE(os::WindowsNameRefusal("f.xml").ok());
}

TEST(Windows1252, RoundTripsEveryByteAndRefusesWhatItCannotSpell) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(text::Utf8ToCp1252Exact(text::Cp1252ToUtf8(all)), all);
  EXPECT_EQ(text::Cp1252ToUtf8("\x80\x8A\x81"), "€Š\xC2\x81");

  struct Case {
    std::string utf8;
    std::optional<std::string> exact;
    std::string lossy;
  } cases[] = {
      {"é55",
       std::string("\xE9"
                   "55"),
       "\xE9"
       "55"},
      {"Łódź", std::nullopt,
       "?\xF3"
       "d?"},
      {"\xFF"
       "a",
       std::nullopt, "?a"},  // no UTF-8
      {"", std::string(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::Utf8ToCp1252Exact(c.utf8), c.exact) << c.utf8;
    EXPECT_EQ(text::Utf8ToCp1252(c.utf8), c.lossy) << c.utf8;
  }
}

TEST(Windows1252, CaseFoldsAsWindowsComparesNames) {
  EXPECT_TRUE(text::EqualIgnoringCaseUtf8("LUMOBOK.INI", "lumobok.ini"));
  EXPECT_TRUE(text::EqualIgnoringCaseUtf8("ÅÄÖŠ", "åäöš"));
  EXPECT_FALSE(text::EqualIgnoringCaseUtf8("×", "÷"));  // no letters
  EXPECT_TRUE(text::EqualIgnoringCaseCp1252("F\xD6R\x8A", "f\xF6r\x9A"));
  EXPECT_FALSE(text::EqualIgnoringCaseCp1252("a", "ab"));
}

TEST(Utf16, RoundTripsAndReplacesBrokenSurrogates) {
  EXPECT_EQ(text::Utf16ToUtf8(text::Utf8ToUtf16("Łódź 😀")), "Łódź 😀");
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace

// A thread that works for a cancelled task gets no further than the call
// in its hands: every later read fails at once, without asking the
// system. A thread that works for none, or has stopped working for it,
// reads as before.
TEST(CallCanceller, ThreadsOfACancelledTaskStopAtTheirNextCall) {
  testing_fixture::TempDir dir;
  dir.Write("a.xml", "bytes");
  os::CallCanceller task;
  os::Result<os::Folder> folder = os::Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().Text();
  os::Result<os::File> file = folder->OpenForReading("a.xml", os::Kind::kFile);
  ASSERT_TRUE(file) << file.error().Text();
  task.Cancel();

  // Each read call of a thread of the cancelled task, with what it gives.
  const auto calls = [&] {
    std::vector<int> codes;
    codes.push_back(os::Folder::Open(dir.path()).error().code);
    codes.push_back(folder->OpenForReading("a.xml", os::Kind::kFile).error().code);
    char buffer[8];
    codes.push_back(file->Read(buffer, sizeof buffer).error().code);
    os::Entry entry;
    codes.push_back(folder->Next(entry).error().code);
    return codes;
  };
  const std::vector<int> cancelled(4, os::kErrCancelled);
  {
    // Made after Cancel, and nested in a Worker of no task: cancelled all
    // the same.
    const os::CallCanceller::Worker none(nullptr);
    const os::CallCanceller::Worker worker(&task);
    EXPECT_EQ(calls(), cancelled);
    EXPECT_EQ(os::CancelledHere("x").path, "x");
  }
  // Its Worker has ended: the thread reads again.
  os::Result<os::Folder> again = os::Folder::Open(dir.path());
  EXPECT_TRUE(again) << again.error().Text();
  char buffer[8];
  os::Result<std::size_t> got = file->Read(buffer, sizeof buffer);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(std::string(buffer, *got), "bytes");

  // A task not cancelled leaves its threads alone.
  os::CallCanceller other;
  const os::CallCanceller::Worker worker(&other);
  EXPECT_TRUE(os::CancelledHere("").ok());
  EXPECT_TRUE(os::Folder::Open(dir.path()));
}

namespace {

// For as long as it lives, the system gives os/thread.h no thread.
class NoThreads {
 public:
  NoThreads() { os::testing::RefuseThreads(true); }
  ~NoThreads() { os::testing::RefuseThreads(false); }
  NoThreads(const NoThreads&) = delete;
  NoThreads& operator=(const NoThreads&) = delete;
};

// Until the detached work counted falls to `count`, which work that has
// been let go reaches at once; a minute is a count that never gets there.
void AwaitInFlight(int count) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (os::DetachedInFlight() > count && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  ASSERT_EQ(os::DetachedInFlight(), count);
}

// Where a body ran, and what was counted in flight while it ran.
struct Ran {
  std::thread::id thread;
  int in_flight;
};

}  // namespace

// Each way of starting work, with threads and without: whether the work
// runs, whether on the calling thread, what the start says, and whether
// it counts in flight while it runs.
TEST(Thread, WorkRunsWhereTheStartAndTheSystemSay) {
  using os::IfNoThread;
  struct Case {
    const char* what;
    bool joined;
    bool threads;  // the system gives a thread
    IfNoThread if_no_thread;
    bool runs;
    bool here;     // on the calling thread, before the start returns
    bool started;  // joined: the thread is joinable; detached: the start's answer
    bool counted;  // in flight while it runs
  } cases[] = {
      {"joined on a thread", true, true, IfNoThread::kRunHere, true, false, true, false},
      {"joined on a thread, else dropped", true, true, IfNoThread::kDrop, true, false, true, false},
      {"joined, no thread: here", true, false, IfNoThread::kRunHere, true, true, false, false},
      {"joined, no thread: dropped", true, false, IfNoThread::kDrop, false, false, false, false},
      {"detached on a thread", false, true, IfNoThread::kRunHere, true, false, true, true},
      {"detached on a thread, else dropped", false, true, IfNoThread::kDrop, true, false, true,
       true},
      {"detached, no thread: here", false, false, IfNoThread::kRunHere, true, true, true, true},
      {"detached, no thread: dropped", false, false, IfNoThread::kDrop, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = os::DetachedInFlight();
    std::unique_ptr<NoThreads> refused;
    if (!c.threads) refused = std::make_unique<NoThreads>();
    // Dropped work is destroyed unrun, and the promise it alone holds
    // with it.
    auto ran = std::make_shared<std::promise<Ran>>();
    std::future<Ran> result = ran->get_future();
    std::function<void()> body = [ran] {
      ran->set_value({std::this_thread::get_id(), os::DetachedInFlight()});
    };
    ran.reset();
    bool started = false;
    if (c.joined) {
      std::thread thread = os::StartJoined(std::move(body), c.if_no_thread);
      started = thread.joinable();
      if (thread.joinable()) thread.join();
    } else {
      started = os::StartDetached(std::move(body), c.if_no_thread);
    }
    EXPECT_EQ(started, c.started);
    if (c.here) {
      EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    }
    if (c.runs) {
      const Ran where = result.get();
      EXPECT_EQ(where.thread == std::this_thread::get_id(), c.here);
      EXPECT_EQ(where.in_flight, before + (c.counted ? 1 : 0));
    } else {
      EXPECT_THROW(result.get(), std::future_error);
      EXPECT_EQ(os::DetachedInFlight(), before);
    }
    AwaitInFlight(before);
  }
}

// Detached work is counted from its start until its body has returned,
// each piece on its own, whatever order they end in.
TEST(Thread, DetachedWorkCountsInFlightUntilItEnds) {
  const int before = os::DetachedInFlight();
  std::promise<void> first_may_end;
  std::promise<void> second_may_end;
  std::shared_future<void> first = first_may_end.get_future().share();
  std::shared_future<void> second = second_may_end.get_future().share();
  ASSERT_TRUE(os::StartDetached([first] { first.wait(); }, os::IfNoThread::kDrop));
  ASSERT_TRUE(os::StartDetached([second] { second.wait(); }, os::IfNoThread::kDrop));
  EXPECT_EQ(os::DetachedInFlight(), before + 2);
  second_may_end.set_value();
  AwaitInFlight(before + 1);
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  first_may_end.set_value();
  AwaitInFlight(before);
}

// What work posts reaches the listener in the order posted, each post
// waking it; a listener that has stopped listening is woken no more, but
// a wake already on its way takes what came meanwhile.
TEST(Mailbox, PostsReachTheListenerInOrderAndWakeNobodyOnceItStops) {
  auto box = std::make_shared<os::Mailbox<std::string>>();
  auto wakes = std::make_shared<std::atomic<int>>(0);
  box->Listen([wakes] { wakes->fetch_add(1); });
  std::thread poster = os::StartJoined(
      [box] {
        for (const char* text : {"a", "b", "c"}) box->Post(text);
      },
      os::IfNoThread::kRunHere);
  if (poster.joinable()) poster.join();
  EXPECT_EQ(wakes->load(), 3);
  EXPECT_EQ(box->Take(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(box->Take().empty());

  box->Post("d");
  box->StopListening();
  box->Post("e");
  EXPECT_EQ(wakes->load(), 4);
  EXPECT_EQ(box->Take(), (std::vector<std::string>{"d", "e"}));
}

// A listener goes while its work still runs; the work posts to the box it
// shares with the gone listener: no wake reaches what has gone, nothing
// crashes, and the result goes with the box.
TEST(Mailbox, AResultForAListenerThatIsGoneIsDropped) {
  struct Result {
    std::string text;
  };
  using Box = os::Mailbox<std::shared_ptr<Result>>;
  // A window as the work sees it: it listens while it lives, and its wake
  // touches it.
  struct Listener {
    Listener(std::shared_ptr<Box> box, std::shared_ptr<std::atomic<int>> wakes)
        : box(std::move(box)), wakes(std::move(wakes)) {
      this->box->Listen([this] { this->wakes->fetch_add(1); });
    }
    ~Listener() { box->StopListening(); }
    std::shared_ptr<Box> box;
    std::shared_ptr<std::atomic<int>> wakes;
  };
  const int before = os::DetachedInFlight();
  auto wakes = std::make_shared<std::atomic<int>>(0);
  auto listener = std::make_unique<Listener>(std::make_shared<Box>(), wakes);
  std::weak_ptr<Box> box = listener->box;
  std::weak_ptr<Result> posted;
  std::promise<void> may_post;
  std::shared_future<void> go = may_post.get_future().share();
  std::promise<std::weak_ptr<Result>> made;
  ASSERT_TRUE(os::StartDetached(
      [go, shared = listener->box, &made] {
        auto result = std::make_shared<Result>(Result{"rows"});
        made.set_value(result);
        go.wait();
        shared->Post(std::move(result));
      },
      os::IfNoThread::kDrop));
  posted = made.get_future().get();
  listener.reset();
  may_post.set_value();
  AwaitInFlight(before);
  EXPECT_EQ(wakes->load(), 0);
  EXPECT_TRUE(posted.expired());
  // The work was its last holder: the box went with it.
  EXPECT_TRUE(box.expired());
}
