// Faults made for real against the copy and the listing: processes killed
// mid-copy, a source truncated and a folder swapped by someone else while
// a copy is written, a source that is a link to its own copy, folders and
// files the user may not read, names that would drive a terminal, and
// lines of a gigabyte under a memory limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "eskd/adapt.h"
#include "eskd/listing.h"
#include "os/os.h"
#include "os/testing.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_fixture::EskdFile;
using testing_fixture::Quote;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

const std::string kCli = VORANT_CLI;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A "FEL" file whose body is one line of `size` zero bytes, sparse on disk.
void WriteHugeFel(const std::string& path, off_t size) {
  std::string head = EskdFile("3.0", "556677-8899", "201412");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(head.size()) + size), 0);
  ::close(fd);
}

// Runs `hook` in the copy of the test hook's one caller.
std::function<void()> g_hook;
void CallHook(os::testing::Point point) {
  if (point == os::testing::Point::kCopyWritten && g_hook) g_hook();
}

class HookedTest : public ::testing::Test {
 protected:
  void SetUp() override { os::testing::SetHook(CallHook); }
  void TearDown() override {
    os::testing::SetHook(nullptr);
    g_hook = nullptr;
  }
};

using KilledCopy = HookedTest;

// The process ends by a signal while its copy is complete but not yet in
// place: nothing of the copy stays, with unnamed and with named files,
// whichever signal that ends a program by default it is. SIGPIPE and
// SIGXFSZ do not end it (a failed write is a value), so its copy is put
// in place. The process arranges nothing itself: the first replacement
// does.
TEST_F(KilledCopy, LeavesNoTemporaryFileWhateverTheSignalAndTheKindOfFile) {
  const std::vector<int> ending = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT,   SIGUSR1,  SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,   SIGABRT,  SIGSYS,
                                   SIGTRAP, SIGIO,     SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
  std::vector<std::pair<int, bool>> cases;
  for (int signal : ending) cases.emplace_back(signal, true);
  for (int signal : {SIGPIPE, SIGXFSZ}) cases.emplace_back(signal, false);
  for (bool named : {false, true}) {
    for (const auto& [signal, ends] : cases) {
      TempDir dir;
      dir.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Signals that dump a core would leave one in the folder.
        rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        os::testing::ForceNamedTemporaryFiles(named);
        const int s = signal;
        g_hook = [s] { ::raise(s); };
        eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "a.xml", "FEL");
        ::_exit(r.outcome == eskd::AdaptOutcome::kCopied ? 0 : 1);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      const std::string what = std::string(strsignal(signal)) + (named ? ", named" : ", unnamed");
      if (ends) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what;
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.xml"}) << what;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Anpassad_a.xml", "a.xml"})) << what;
      }
    }
  }
}

// Without /proc (a container, a chroot) a file without a name could never
// be given one: the copy is written to a named temporary file instead.
TEST(NoProc, TheCopyIsMadeThroughANamedTemporaryFile) {
  TempDir dir;
  const std::string source = EskdFile("3.0", "556677-8899", "201412");
  dir.Write("a.xml", source);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // /proc hidden under an empty file system, in a mount namespace of the
    // child's own; /proc made private there first, so that the new mount
    // reaches no other namespace (in a chroot "/" may be no mount point).
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      ::_exit(77);
    }
    if (::access("/proc/self/fd", F_OK) == 0) ::_exit(78);
    eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "a.xml", "FEL");
    ::_exit(r.outcome == eskd::AdaptOutcome::kCopied ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own may be made here";
  ASSERT_NE(WEXITSTATUS(status), 78) << "/proc still seen";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy failed without /proc";
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Anpassad_a.xml", "a.xml"}));
  EXPECT_EQ(dir.Read("Anpassad_a.xml"), EskdFile("6.0", "556677-8899", "201412"));
}

// The same with a real vorant-cli, killed from outside while it copies a
// large file: it is caught with its copy open, never after a fixed wait.
TEST(KilledCli, LeavesNoTemporaryFile) {
  TempDir dir;
  WriteHugeFel(dir.Path("a.xml"), 1ll << 30);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(kCli.c_str(), kCli.c_str(), "adapt", dir.Path("a.xml").c_str(), nullptr);
    ::_exit(127);
  }
  // Wait until the copy is open for writing in the folder.
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  bool writing = false;
  for (int i = 0; i < 200000 && !writing; ++i) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fds, ec)) {
      std::error_code ec2;
      std::string target = fs::read_symlink(e.path(), ec2).string();
      if (target.rfind(dir.path() + "/", 0) == 0 && target.find("a.xml") == std::string::npos) {
        writing = true;
      }
    }
    if (!writing) ::usleep(100);
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(writing) << "the copy was never seen open";
  EXPECT_TRUE(WIFSIGNALED(status)) << "the copy ended before it was killed";
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.xml"});
}

using RacedCopy = HookedTest;

TEST_F(RacedCopy, ASourceTruncatedDuringTheCopyGivesNoCopy) {
  TempDir dir;
  const std::string source = EskdFile("3.0", "556677-8899", "201412");
  dir.Write("a.xml", source);
  g_hook = [&] { ASSERT_EQ(::truncate(dir.Path("a.xml").c_str(), 100), 0); };
  eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "a.xml", "FEL");
  EXPECT_EQ(r.outcome, eskd::AdaptOutcome::kHeaderFailure);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.xml"});
}

// Someone edits the source in place while it is copied, keeping its size,
// and puts its modification time back: the change time, which no program
// can set back, tells it, and no copy is made.
TEST_F(RacedCopy, AnEditInPlaceWithItsTimeSetBackGivesNoCopy) {
  TempDir dir;
  const std::string source = EskdFile("3.0", "556677-8899", "201412");
  dir.Write("a.xml", source);
  struct stat original;
  ASSERT_EQ(::stat(dir.Path("a.xml").c_str(), &original), 0);
  // The system's clock for change times is coarse: wait until a change
  // made now gets a later change time than the source has.
  for (struct stat probe{}; probe.st_ctim.tv_sec == original.st_ctim.tv_sec &&
                            probe.st_ctim.tv_nsec <= original.st_ctim.tv_nsec;) {
    dir.Write("probe", "x");
    ASSERT_EQ(::stat(dir.Path("probe").c_str(), &probe), 0);
    if (probe.st_ctim.tv_sec < original.st_ctim.tv_sec) probe.st_ctim = original.st_ctim;
  }
  dir.Remove("probe");
  g_hook = [&] {
    int fd = ::open(dir.Path("a.xml").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string other = "112233-4455";
    ASSERT_EQ(::pwrite(fd, other.data(), other.size(), source.find("556677-8899")),
              static_cast<ssize_t>(other.size()));
    const timespec times[2] = {original.st_atim, original.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  };
  eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "a.xml", "FEL");
  struct stat now;
  ASSERT_EQ(::stat(dir.Path("a.xml").c_str(), &now), 0);
  ASSERT_EQ(now.st_size, original.st_size);
  ASSERT_EQ(now.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
  EXPECT_EQ(r.outcome, eskd::AdaptOutcome::kHeaderFailure);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.xml"});
}

// Another process renames the folder during a run over it and puts a link
// to another folder in its place: every copy still goes to the folder
// that was opened, from its own files.
TEST_F(RacedCopy, AFolderSwappedForALinkIsNotFollowed) {
  TempDir top;
  top.Write("mine/a.xml", EskdFile("3.0", "111111-1111", "201412"));
  top.Write("mine/b.xml", EskdFile("3.0", "222222-2222", "201412"));
  top.Write("other/a.xml", EskdFile("3.0", "999999-9999", "201412"));
  top.Write("other/b.xml", EskdFile("3.0", "999999-9999", "201412"));
  os::Result<os::Folder> opened = os::Folder::Open(top.Path("mine"));
  ASSERT_TRUE(opened) << opened.error().Text();
  os::Folder& folder = *opened;
  std::vector<eskd::FileRow> rows = eskd::ListFolder(folder, "");
  ASSERT_EQ(rows.size(), 2u);
  g_hook = [&] {
    fs::rename(top.Path("mine"), top.Path("moved"));
    fs::create_directory_symlink(top.Path("other"), top.Path("mine"));
    g_hook = nullptr;
  };
  for (const eskd::FileRow& row : rows) {
    EXPECT_EQ(eskd::AdaptFile(folder, row.name, row.status).outcome, eskd::AdaptOutcome::kCopied);
  }
  EXPECT_EQ(Names(top.Path("other")), (std::vector<std::string>{"a.xml", "b.xml"}));
  EXPECT_EQ(Names(top.Path("moved")),
            (std::vector<std::string>{"Anpassad_a.xml", "Anpassad_b.xml", "a.xml", "b.xml"}));
  EXPECT_NE(top.Read("moved/Anpassad_b.xml").find("222222-2222"), std::string::npos);
}

TEST(SameFile, ASourceThatIsALinkToItsOwnTargetIsRefused) {
  TempDir dir;
  const std::string bytes = EskdFile("3.0", "556677-8899", "201412");
  dir.Write("Anpassad_a.xml", bytes);
  fs::create_symlink("Anpassad_a.xml", dir.Path("a.xml"));
  auto r = RunCommand(kCli + " adapt " + Quote(dir.Path("a.xml")));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Fel vid läsning/skrivning av fil."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.Path("Anpassad_a.xml")), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("Anpassad_a.xml"), bytes);
  EXPECT_TRUE(fs::is_symlink(dir.Path("a.xml")));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Anpassad_a.xml", "a.xml"}));
}

// What a user who may not read a folder or a file is told. Run as an
// unprivileged user, since root reads everything.
TEST(Unreadable, FoldersAndFilesAreFailuresNotEmptyResults) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  }
  TempDir top;
  ::chmod(top.path().c_str(), 0755);
  // The program itself where that user may run it.
  fs::copy_file(kCli, top.Path("vorant-cli"));
  ::chmod(top.Path("vorant-cli").c_str(), 0755);
  top.Write("closed/a.xml", EskdFile("3.0", "556677-8899", "201412"));
  ::chmod(top.Path("closed").c_str(), 0700);
  top.Write("open/a.xml", EskdFile("3.0", "556677-8899", "201412"));
  top.Write("open/b.xml", EskdFile("3.0", "112233-4455", "201412"));
  ::chmod(top.Path("open").c_str(), 0777);
  ::chmod(top.Path("open/b.xml").c_str(), 0600);
  const std::string as_nobody =
      "setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(top.Path("vorant-cli"));

  struct Case {
    std::string args;
    std::string err_has;
  } cases[] = {
      {"list " + Quote(top.Path("closed")), "kan inte läsa mappen"},
      {"adapt --all " + Quote(top.Path("closed")), "kan inte läsa mappen"},
      {"adapt --all " + Quote(top.Path("open")), "kan inte läsa " + top.Path("open/b.xml")},
  };
  for (const Case& c : cases) {
    auto r = RunCommand(as_nobody + " " + c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args << ": " << r.out << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.args << ": " << r.err;
  }
  // The file it could read was adapted all the same.
  EXPECT_TRUE(top.Exists("open/Anpassad_a.xml"));
}

// On a terminal a name that holds an escape sequence is shown escaped.
TEST(Terminal, NamesCannotDriveTheTerminal) {
  TempDir dir;
  dir.Write("x\x1b[2J.xml", EskdFile("3.0", "556677-8899", "201412"));
  for (const std::string args : {"list", "adapt --all"}) {
    auto r = RunCommand("script -qec " + Quote(kCli + " " + args + " " + Quote(dir.path())) +
                        " /dev/null");
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << args << ": " << r.out;
    EXPECT_NE(r.out.find("x\\x1B[2J.xml"), std::string::npos) << args << ": " << r.out;
  }
  // Not on a terminal: the bytes as they are, for scripts.
  auto r = RunCommand(kCli + " list " + Quote(dir.path()));
  EXPECT_NE(r.out.find("\nx\x1b[2J.xml\t"), std::string::npos) << r.out;
}

// A line of a gigabyte costs no more memory than a short one: under an
// address-space limit far below it, list, adapt and default-folder work.
TEST(Memory, AGigabyteLineUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  TempDir dir;
  WriteHugeFel(dir.Path("a.xml"), 1ll << 30);
  const std::string limited = "prlimit --as=268435456 " + kCli;

  auto r = RunCommand(limited + " list " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "a.xml\t556677-8899\t201412\tFEL\n");

  r = RunCommand(limited + " adapt " + Quote(dir.Path("a.xml")));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fs::file_size(dir.Path("Anpassad_a.xml")), fs::file_size(dir.Path("a.xml")) + 2);

  // A registry file with a line of a gigabyte before the value.
  TempDir prefix;
  prefix.MakeDir("drive_c/Bok/eSKD");
  prefix.Write("drive_c/Bok/LumoBok.ini", "[Company]\r\nPath=C:\\Bok\r\n");
  prefix.MakeDir("dosdevices");
  fs::create_directory_symlink("../drive_c", prefix.Path("dosdevices/c:"));
  const std::string head = "WINE REGISTRY Version 2\n#arch=win32\n\n";
  const std::string tail =
      "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\LumoBok.Exe]\n"
      "\"BokIni\"=\"C:\\\\Bok\\\\\"\n";
  {
    int fd = ::open(prefix.Path("system.reg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::lseek(fd, (1ll << 30), SEEK_CUR) > 0, true);
    ASSERT_EQ(::write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  r = RunCommand("WINEPREFIX=" + Quote(prefix.path()) + " " + limited + " default-folder");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, prefix.Path("drive_c/Bok/eSKD") + "\n");
}

}  // namespace
