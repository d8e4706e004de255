// vorant-cli in a folder that two users share, run as root and as an
// ordinary user (nobody): whose rights decide what is replaced, how
// private a copy is, and what is left in the folder. Each case states the
// exit code, a piece of the message, and the bytes, mode and owner of
// every entry of the folder afterwards; the folder holds nothing else,
// so no temporary file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_fixture::EskdFile;
using testing_fixture::Quote;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

const std::string kCli = VORANT_CLI;
constexpr uid_t kRoot = 0;
// Used as a number for both user and group, in Put and in the setpriv command, so no account entry
// is looked up by name.
constexpr uid_t kNobody = 65534;

// Must stay above kHalfAdapted: objects at namespace scope in one file are initialised in the
// order they are declared, and its initialiser copies kFel.
const std::string kFel = EskdFile("3.0", "556677-8899", "201412");
const std::string kCopy = EskdFile("6.0", "556677-8899", "201412");
// Listed as FEL (its third line says 3.0), refused by the copy (its
// second line says 6.0).
const std::string kHalfAdapted = [] {
  std::string s = kFel;
  // Only the first "Version 3.0" (11 characters) is changed; a later mention of 3.0 stays. If
  // EskdFile stopped writing that text, find would give npos and replace would throw before any
  // test ran.
  s.replace(s.find("Version 3.0"), 11, "Version 6.0");
  return s;
}();

struct State {
  std::string bytes;  // a folder's: "<folder>"
  unsigned mode = 0;
  uid_t owner = 0;
  // Compares bytes, mode and owner together; Snapshot's == relies on it for each entry.
  bool operator==(const State&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const State& s) {
    // The mode is printed in octal, then the stream is put back to decimal for the owner:
    // kRootsCopy shows as {11 bytes, mode 644, owner 0}. Only the size of the bytes is shown, so
    // two states that differ in content alone may print alike.
    return os << "{" << s.bytes.size() << " bytes, mode " << std::oct << s.mode << std::dec
              << ", owner " << s.owner << "}";
  }
};
using Snapshot = std::map<std::string, State>;

std::string ReadAll(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY);
  // A marker instead of a failure, so that the comparison of snapshots shows which entry could not
  // be opened.
  if (fd < 0) return "<unreadable>";
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  ::close(fd);
  return bytes;
}

Snapshot Take(const std::string& folder) {
  Snapshot snapshot;
  // The iterator leaves out only "." and "..", so a leftover hidden file also becomes an entry and
  // breaks the comparison.
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st;
    // EXPECT, since ASSERT needs a function that returns void. lstat gives a symbolic link's own
    // mode and owner, not those of its target.
    EXPECT_EQ(::lstat(e.path().c_str(), &st), 0) << e.path();
    State s{S_ISDIR(st.st_mode) ? "<folder>" : ReadAll(e.path()),
            static_cast<unsigned>(st.st_mode & 07777), st.st_uid};
    // Keyed by bare file name, as the cases name their files; the map sorts the entries, whatever
    // order the folder gives them in.
    snapshot[e.path().filename()] = s;
  }
  return snapshot;
}

void Put(const std::string& path, const std::string& bytes, unsigned mode, uid_t owner) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  // Owner first, mode last: chown may clear set-id bits, and chmod, unlike the mode given to open,
  // is not cut by the test's own umask, so 0666 really becomes 0666.
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The folder's append-only attribute, as chattr +a sets it; false where the
// file system has none.
bool SetAppendOnly(const std::string& folder, bool on) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first so that only the append-only bit changes and the folder's other
  // attributes are written back as they were.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

struct Case {
  // Also the source of the test's name, so it must differ from case to case.
  const char* what;
  unsigned folder_mode;
  // The folder's files before the run: name, bytes, mode, owner.
  std::vector<std::pair<std::string, State>> files;
  uid_t user;
  unsigned umask;
  std::string args;  // after "vorant-cli"; @ stands for the folder
  int exit_code;
  // Looked for in standard output followed by standard error, so a case doesn't say which of them
  // carries it.
  std::string message;  // a piece of standard output or error; @ is the folder
  // The entries that differ afterwards; the rest stay as they were.
  std::vector<std::pair<std::string, State>> changed;
  // Last and defaulted, so that only the cases that need the attribute mention it.
  bool append_only = false;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

std::string Expand(std::string text, const std::string& folder) {
  // Searches from the start after each replacement, so the folder's path must itself hold no @, or
  // the loop would not end.
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
  return text;
}

class SharedFolder : public ::testing::TestWithParam<Case> {};

TEST_P(SharedFolder, RightsPrivacyAndNothingLeft) {
  const Case& c = GetParam();
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as two users";
  }
  TempDir top;
  ::chmod(top.path().c_str(), 0755);
  // The program where both users may run it.
  fs::copy_file(kCli, top.Path("vorant-cli"));
  ::chmod(top.Path("vorant-cli").c_str(), 0755);
  top.MakeDir("shared");
  const std::string folder = top.Path("shared");
  for (const auto& [name, state] : c.files) {
    Put(folder + "/" + name, state.bytes, state.mode, state.owner);
  }
  // Before the attribute is set: the system refuses chmod on an append-only folder, even to root.
  ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
  if (c.append_only && !SetAppendOnly(folder, true)) {
    GTEST_SKIP() << "the file system of " << folder << " has no append-only folders";
  }
  const Snapshot before = Take(folder);

  char umask_text[8];
  std::snprintf(umask_text, sizeof umask_text, "%03o", c.umask);
  // The umask is set in the child shell, leaving the test's own alone. The shell takes the
  // program's path as $0 and the case's arguments as "$@", and exec makes the program's exit code
  // the command's. LC_ALL=C keeps the system's reasons in English, as the cases spell them, and
  // --clear-groups drops the groups inherited from root.
  const std::string as_user = "setpriv --reuid=" + std::to_string(c.user) +
                              " --regid=" + std::to_string(c.user) +
                              " --clear-groups env LC_ALL=C sh -c " +
                              Quote(std::string("umask ") + umask_text + " && exec \"$0\" \"$@\"") +
                              " " + Quote(top.Path("vorant-cli"));
  // The folder is quoted here because a shell reads the arguments; the expected message below
  // takes it bare.
  auto r = RunCommand(as_user + " " + Expand(c.args, Quote(folder)));
  const Snapshot after = Take(folder);
  // Taken off as soon as the snapshot is made: while it is set, not even root can remove an entry
  // from the folder.
  if (c.append_only) SetAppendOnly(folder, false);

  EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
  const std::string message = Expand(c.message, folder);
  EXPECT_NE((r.out + r.err).find(message), std::string::npos)
      << "wanted: " << message << "\ngot: " << r.out << r.err;
  Snapshot expected = before;
  // Adds or overwrites entries but can't remove one, so every file put there beforehand must still
  // exist. An empty list means nothing at all may have changed.
  for (const auto& [name, state] : c.changed) expected[name] = state;
  EXPECT_EQ(after, expected);
}

// Its text differs from kCopy, so an overwritten copy would show in the bytes even if mode and
// owner stayed the same.
const State kRootsCopy{"root's copy", 0644, kRoot};

// A new copy's mode is the source's less the umask: 0664 under 077 gives 0600, and 0640 under 002
// stays 0640. The mode of a replaced copy does not count: old 0666 with a 0644 source becomes
// 0644. Root passes permission bits but not the append-only attribute, hence "Operation not
// permitted" there. With --all, b.xml fails and the exit code is 1, yet a.xml still gets its copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolder,
    ::testing::Values(
        Case{"another user may not replace roots copy in a folder open to all",
             0777,
             {{"x.xml", {kFel, 0644, kRoot}}, {"Anpassad_x.xml", kRootsCopy}},
             kNobody,
             022,
             "adapt @/x.xml",
             1,
             "@/Anpassad_x.xml (Permission denied)",
             {}},
        Case{"a copy the user may write is replaced and becomes the users",
             0777,
             {{"x.xml", {kFel, 0644, kRoot}}, {"Anpassad_x.xml", {"old", 0666, kRoot}}},
             kNobody,
             022,
             "adapt @/x.xml",
             0,
             "har skapats",
             {{"Anpassad_x.xml", {kCopy, 0644, kNobody}}}},
        Case{"in a sticky folder another users file is not replaced",
             01777,
             {{"x.xml", {kFel, 0644, kRoot}}, {"Anpassad_x.xml", {"old", 0666, kRoot}}},
             kNobody,
             022,
             "adapt @/x.xml",
             1,
             "@/Anpassad_x.xml (Operation not permitted)",
             {}},
        Case{"a folder the user may not write",
             0755,
             {{"x.xml", {kFel, 0644, kRoot}}},
             kNobody,
             022,
             "adapt @/x.xml",
             1,
             "@/Anpassad_x.xml (Permission denied)",
             {}},
        Case{"a private return gives a private copy",
             0777,
             {{"x.xml", {kFel, 0600, kNobody}}},
             kNobody,
             022,
             "adapt @/x.xml",
             0,
             "har skapats",
             {{"Anpassad_x.xml", {kCopy, 0600, kNobody}}}},
        Case{"the umask is taken off the sources bits",
             0777,
             {{"x.xml", {kFel, 0640, kRoot}}},
             kRoot,
             002,
             "adapt @/x.xml",
             0,
             "har skapats",
             {{"Anpassad_x.xml", {kCopy, 0640, kRoot}}}},
        Case{"a group-writable source under a strict umask",
             0777,
             {{"x.xml", {kFel, 0664, kRoot}}},
             kRoot,
             077,
             "adapt @/x.xml",
             0,
             "har skapats",
             {{"Anpassad_x.xml", {kCopy, 0600, kRoot}}}},
        Case{"a file the user may not read is told by the systems reason",
             0777,
             {{"x.xml", {kFel, 0600, kRoot}}},
             kNobody,
             022,
             "adapt @/x.xml",
             1,
             "kan inte läsa @/x.xml (Permission denied)",
             {}},
        Case{"a header failure in adapt --all names its file",
             0777,
             {{"a.xml", {kFel, 0644, kRoot}}, {"b.xml", {kHalfAdapted, 0644, kRoot}}},
             kRoot,
             022,
             "adapt --all @",
             1,
             "@/b.xml: Fel på filen som ska anpassas.",
             {{"Anpassad_a.xml", {kCopy, 0644, kRoot}}}},
        Case{"an append-only folder keeps no file of ours",
             0777,
             {{"x.xml", {kFel, 0644, kRoot}}, {"Anpassad_x.xml", kRootsCopy}},
             kRoot,
             022,
             "adapt @/x.xml",
             1,
             "@/Anpassad_x.xml (Operation not permitted)",
             {},
             true},
        Case{"an append-only folder without an earlier copy",
             0777,
             {{"x.xml", {kFel, 0644, kRoot}}},
             kRoot,
             022,
             "adapt @/x.xml",
             1,
             "Fel vid läsning/skrivning av fil.",
             {},
             true}),
    [](const auto& info) { return testing_fixture::CaseName(info.param.what); });

}  // namespace
