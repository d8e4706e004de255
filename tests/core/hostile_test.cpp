// Folders that do not play fair: entries that are no files, names that are
// no text, files that are huge or change between listing and adapting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "eskd/adapt.h"
#include "eskd/listing.h"
#include "eskd/row_order.h"
#include "os/os.h"
#include "tests/support/fixture.h"

namespace {

using testing_fixture::EskdFile;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

const std::string kCli = VORANT_CLI;

std::vector<std::string> Names(const std::vector<eskd::FileRow>& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.name);
  return names;
}

using testing_fixture::Quote;

// Bytes this process has read through read(2) so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

TEST(HostileFolder, EntriesThatAreNoFilesAreNeverListedAndNeverHang) {
  TempDir dir;
  dir.Write("real.xml", EskdFile("3.0", "556677-8899", "201412"));
  ASSERT_EQ(::mkfifo(dir.Path("fifo.xml").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo.xml", dir.Path("link-to-fifo.xml").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.Path("zero.xml").c_str()), 0);
  ASSERT_EQ(::symlink("missing.xml", dir.Path("dangling.xml").c_str()), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = dir.Path("sock.xml");
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  EXPECT_EQ(Names(eskd::ListFolder(dir.path(), "")), std::vector<std::string>{"real.xml"});
  // The adaptation refuses them as well, without waiting for a writer.
  for (const char* name :
       {"fifo.xml", "link-to-fifo.xml", "zero.xml", "dangling.xml", "sock.xml"}) {
    EXPECT_EQ(eskd::AdaptFile(dir.path(), name, "FEL").outcome, eskd::AdaptOutcome::kFileError)
        << name;
    EXPECT_FALSE(dir.Exists(std::string("Anpassad_") + name)) << name;
  }
  ::close(sock);
}

// A FIFO is never opened, not even for a look: opening it would release a
// writer that waits on it, whom the close would then end by SIGPIPE.
TEST(HostileFolder, AWriterWaitingOnAFifoIsNotReleased) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo.xml").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo.xml", dir.Path("link-to-fifo.xml").c_str()), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string fifo = dir.Path("fifo.xml");
  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    std::signal(SIGPIPE, SIG_IGN);
    ::write(ready[1], "r", 1);
    int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for a reader
    ::_exit(fd >= 0 && ::write(fd, "x", 1) == 1 ? 0 : 3);
  }
  // Should a check fail midway, the writer must not wait on for ever.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reaper{writer};
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // Past its "ready", the writer's next wait is the open.
  const std::string stat_path = "/proc/" + std::to_string(writer) + "/stat";
  for (int i = 0; i < 100000; ++i) {
    std::ifstream stat(stat_path);
    std::string pid, comm, state;
    stat >> pid >> comm >> state;
    if (state == "S") break;
    ::usleep(100);
  }

  EXPECT_TRUE(eskd::ListFolder(dir.path(), "").empty());
  for (const char* name : {"fifo.xml", "link-to-fifo.xml"}) {
    EXPECT_EQ(eskd::AdaptFile(dir.path(), name, "FEL").outcome, eskd::AdaptOutcome::kFileError)
        << name;
  }
  int status = 0;
  EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the writer was released";
  // The test is the writer's first reader: it writes its byte to it.
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(::read(fd, &byte, 1), 1) << "the writer's byte went to another reader";
  ::close(fd);
  ::close(ready[0]);
  ::close(ready[1]);
}

// The listing's word for an entry is where a look begins, not where it
// ends: what was said to be a file may have been swapped since for
// anything else, and is opened only as far as it really is a regular file.
TEST(HostileFolder, AnEntryListedAsAFileIsLookedAtAgainWhenOpened) {
  TempDir dir;
  dir.Write("real.xml", "bytes of the file");
  dir.MakeDir("folder.xml");
  ASSERT_EQ(::mkfifo(dir.Path("fifo.xml").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo.xml", dir.Path("link-to-fifo.xml").c_str()), 0);
  ASSERT_EQ(::symlink("real.xml", dir.Path("link-to-real.xml").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.Path("zero.xml").c_str()), 0);
  ASSERT_EQ(::symlink("missing.xml", dir.Path("dangling.xml").c_str()), 0);
  // Every open of the FIFO, told as it happens: a writer waiting on it
  // would have been released by it.
  int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(::inotify_add_watch(opens, dir.Path("fifo.xml").c_str(), IN_OPEN), 0);
  auto fifo_opened = [&] {
    alignas(inotify_event) char events[4096];
    return ::read(opens, events, sizeof events) > 0;
  };
  os::Result<os::Folder> folder = os::Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().Text();

  struct Case {
    const char* name;
    int code;  // 0: opened, and its bytes are the file's
  } cases[] = {
      {"link-to-fifo.xml", os::kErrInvalid},  // and the FIFO is not opened
      {"real.xml", 0},
      {"link-to-real.xml", 0},
      {"folder.xml", os::kErrIsFolder},
      {"fifo.xml", os::kErrInvalid},  // and no wait for a writer
      {"zero.xml", os::kErrInvalid},
      {"dangling.xml", os::kErrNotFound},
      {"missing.xml", os::kErrNotFound},
  };
  for (const Case& c : cases) {
    os::Result<os::File> file = folder->OpenForReading(c.name, os::Kind::kFile);
    if (std::string_view(c.name) == "link-to-fifo.xml") {
      EXPECT_FALSE(fifo_opened()) << "the FIFO was opened through the link";
    }
    if (c.code != 0) {
      ASSERT_FALSE(file) << c.name;
      EXPECT_EQ(file.error().code, c.code) << c.name << ": " << file.error().Text();
      EXPECT_EQ(file.error().path, dir.Path(c.name)) << c.name;
      continue;
    }
    ASSERT_TRUE(file) << c.name << ": " << file.error().Text();
    char bytes[64];
    os::Result<std::size_t> n = file->Read(bytes, sizeof bytes);
    ASSERT_TRUE(n) << c.name;
    EXPECT_EQ(std::string(bytes, *n), "bytes of the file") << c.name;
    EXPECT_EQ(file->path(), dir.Path(c.name)) << c.name;
  }
  ::close(opens);
}

// Splits one `list` line at its TABs and undoes the escapes.
std::vector<std::string> ParseListLine(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char e = line[++i];
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(HostileFolder, NamesThatAreNoTextRoundTripThroughListAndAdapt) {
  const std::string names[] = {"tab\there.xml", "new\nline.xml",           "back\\slash.xml",
                               "cr\rhere.xml",  "latin1-\xE5\xE4\xF6.xml", "quote'\"$(x).xml"};
  for (const std::string& name : names) {
    TempDir dir;
    dir.Write(name, EskdFile("3.0", "556677-8899", "201412"));
    auto listed = RunCommand(kCli + " list " + Quote(dir.path()));
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    ASSERT_EQ(listed.out.back(), '\n');
    std::vector<std::string> fields = ParseListLine(listed.out.substr(0, listed.out.size() - 1));
    ASSERT_EQ(fields.size(), 4u) << listed.out;
    EXPECT_EQ(fields[0], name);

    // A script adapts the file by the name it read from the list.
    auto adapted = RunCommand(kCli + " adapt " + Quote(dir.Path(fields[0])));
    EXPECT_EQ(adapted.exit_code, 0) << adapted.err;
    EXPECT_TRUE(dir.Exists("Anpassad_" + name));
    EXPECT_EQ(Names(eskd::ListFolder(dir.path(), "")),
              (std::vector<std::string>{"Anpassad_" + name, name}));
  }
}

TEST(HostileFolder, HugeFilesCostWhatTheRulesReadAndAreNotListed) {
  TempDir dir;
  const std::size_t kSize = 200u << 20;
  {
    // One line of 200 MB that is no XML declaration, and 200 MB of noise.
    std::ofstream no_lf(dir.Path("no-lf.xml"), std::ios::binary);
    std::ofstream noise(dir.Path("noise.xml"), std::ios::binary);
    std::string chunk(1 << 20, 'x');
    std::mt19937 rng(1);
    std::string random(1 << 20, '\0');
    for (std::size_t done = 0; done < kSize; done += chunk.size()) {
      no_lf.write(chunk.data(), chunk.size());
      for (char& c : random) c = static_cast<char>(rng());
      random[0] = 'N';  // never "<?xml"
      noise.write(random.data(), random.size());
    }
  }
  long long before = BytesRead();
  EXPECT_TRUE(eskd::ListFolder(dir.path(), "").empty());
  long long read = BytesRead() - before;
  // A first line that fails the test is rejected by its first bytes.
  EXPECT_LT(read, 1 << 20) << "bytes read: " << read;
}

TEST(HostileFolder, AFileThatShrinksOrVanishesAfterListingIsNeverCopied) {
  struct Case {
    const char* what;
    std::string now;  // what the file holds when the button is pressed; "" = gone
    eskd::AdaptOutcome outcome;
  } cases[] = {
      {"vanished", "", eskd::AdaptOutcome::kFileError},
      {"shrunk to its first line", "<?xml version=\"1.0\"?>\r\n",
       eskd::AdaptOutcome::kHeaderFailure},
      {"shrunk to nothing", "\x01", eskd::AdaptOutcome::kHeaderFailure},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("f.xml", EskdFile("3.0", "556677-8899", "201412"));
    ASSERT_EQ(eskd::ListFolder(dir.path(), "").size(), 1u);
    if (c.now.empty()) {
      ::unlink(dir.Path("f.xml").c_str());
    } else {
      dir.Write("f.xml", c.now == "\x01" ? "" : c.now);
    }
    EXPECT_EQ(eskd::AdaptFile(dir.path(), "f.xml", "FEL").outcome, c.outcome) << c.what;
    EXPECT_FALSE(dir.Exists("Anpassad_f.xml")) << c.what;
  }
}

TEST(HostileFolder, AHundredThousandEntries) {
  TempDir dir;
  for (int i = 0; i < 100000; ++i) {
    std::string name = "n" + std::to_string(i) + (i % 2 ? ".xml" : ".txt");
    int fd = ::open(dir.Path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    if (i % 1000 == 1) {
      std::string body = EskdFile(i % 3 ? "3.0" : "6.0", "556677-8899", "201412");
      ASSERT_EQ(::write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    }
    ::close(fd);
  }
  std::vector<eskd::FileRow> rows = eskd::ListFolder(dir.path(), "");
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return eskd::RowNameLess(a.name, b.name);
  }));
}

}  // namespace
