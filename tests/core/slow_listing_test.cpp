// The listing of a folder on a slow file system, where every call waits
// as on a file server and several files are read at once: the rows are
// those of one-at-a-time reading, whatever happens to a file meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eskd/file_pool.h"
#include "eskd/listing.h"
#include "eskd/row_order.h"
#include "tests/support/fixture.h"
#include "tests/support/generated_folder.h"
#include "tests/support/slow_fs.h"

namespace {

using namespace std::chrono_literals;
using eskd::FileRow;
using eskd::InFlight;
using testing_fixture::EskdFile;
using testing_fixture::SlowFolder;

#define SKIP_WITHOUT_FUSE(folder) \
  if (!(folder).fs()) GTEST_SKIP() << (folder).why_not()

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The rows of `path` read with `in_flight`, in list order.
std::vector<FileRow> Rows(const std::string& path, InFlight in_flight,
                          eskd::ListProblems* problems = nullptr,
                          const eskd::CancelFlag* cancel = nullptr) {
  os::Result<os::Folder> folder = os::Folder::Open(path);
  EXPECT_TRUE(folder) << path << ": " << folder.error().Text();
  if (!folder) return {};
  std::vector<FileRow> rows = eskd::ReadCandidates(*folder, "", problems, cancel, in_flight);
  eskd::SortRows(rows);
  return rows;
}

std::vector<std::string> Names(const std::vector<FileRow>& rows) {
  std::vector<std::string> names;
  for (const FileRow& r : rows) names.push_back(r.name);
  return names;
}

const InFlight kPools[] = {{0, 16}, {1, 1}, {2, 2}, {2, 16}, {16, 16}};

TEST(SlowListing, SameRowsWithOneAndWithManyFilesInFlightAsOnDisk) {
  SlowFolder slow(200us);
  SKIP_WITHOUT_FUSE(slow);
  bench_fixture::GenerateFolder(slow.path(), 400, 19);
  std::vector<FileRow> on_disk = eskd::ListFolder(slow.path(), "");
  ASSERT_GT(on_disk.size(), 200u);
  for (InFlight pool : kPools) {
    EXPECT_EQ(Rows(slow.view(), pool), on_disk) << pool.start << " to " << pool.most;
  }
  EXPECT_EQ(eskd::ListFolder(slow.view(), ""), on_disk);
}

TEST(SlowListing, ReadsSeveralFilesAtOnceOnceFilesWait) {
  SlowFolder slow(2ms);
  SKIP_WITHOUT_FUSE(slow);
  for (int i = 0; i < 40; ++i) {
    WriteFile(slow.path() + "/f" + std::to_string(i) + ".xml",
              EskdFile("6.0", "556677-8899", "201412"));
  }
  // One thread to start with: more come only because the files wait.
  EXPECT_EQ(Rows(slow.view(), {1, 16}).size(), 40u);
  EXPECT_GE(slow.fs()->most_at_once(), 4);
}

// A file removed, ones that cannot be opened and one whose read fails,
// all while other files are being read: each of them is passed over and
// reported, and every other file keeps its row. The system's own EINVAL
// is a failure like any other, not taken for "no file to read".
TEST(SlowListing, AFileThatFailsWhileOthersAreInFlightIsPassedOver) {
  for (InFlight pool : kPools) {
    SlowFolder slow(500us);
    SKIP_WITHOUT_FUSE(slow);
    std::vector<std::string> want;
    for (int i = 0; i < 30; ++i) {
      std::string name = "f" + std::to_string(100 + i) + ".xml";
      WriteFile(slow.path() + "/" + name, EskdFile(i % 2 ? "3.0" : "6.0", "556677-8899", "201412"));
      if (name != "f105.xml" && name != "f117.xml" && name != "f122.xml" && name != "f128.xml") {
        want.push_back(name);
      }
    }
    slow.fs()->FailOpen("f117.xml", EACCES);
    slow.fs()->FailOpen("f122.xml", EINVAL);
    slow.fs()->FailRead("f128.xml", EIO);
    // The first file opened removes f105.xml; every open waits until the
    // removal is done, so f105.xml is gone before it can be opened.
    std::once_flag removed;
    std::string victim = slow.path() + "/f105.xml";
    slow.fs()->OnOpen([&](std::string_view) {
      std::call_once(removed, [&] { EXPECT_EQ(::unlink(victim.c_str()), 0); });
    });

    eskd::ListProblems problems;
    std::vector<FileRow> rows = Rows(slow.view(), pool, &problems);
    EXPECT_EQ(Names(rows), want) << pool.start << " to " << pool.most;
    std::vector<std::string> failed;
    for (const auto& p : problems.files)
      failed.push_back(p.name + " " + std::to_string(p.error.code));
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed,
              (std::vector<std::string>{
                  "f105.xml " + std::to_string(ENOENT), "f117.xml " + std::to_string(EACCES),
                  "f122.xml " + std::to_string(EINVAL), "f128.xml " + std::to_string(EIO)}));
    EXPECT_TRUE(problems.folder.ok());
    slow.fs()->OnOpen(nullptr);
  }
}

// A pool that starts with no thread beside the enumerating one, as on a
// single processor, still puts many files in flight once they are seen
// to wait; one held to a single file never has two.
TEST(SlowListing, FilesThatWaitGoInFlightEvenFromNoThread) {
  struct Case {
    InFlight pool;
    bool many;
  } cases[] = {{{0, 16}, true}, {{1, 1}, false}};
  for (const Case& c : cases) {
    SlowFolder slow(500us);
    SKIP_WITHOUT_FUSE(slow);
    for (int i = 0; i < 120; ++i) {
      WriteFile(slow.path() + "/f" + std::to_string(i) + ".xml",
                EskdFile("6.0", "556677-8899", "201412"));
    }
    std::atomic<int> opening{0}, most{0};
    slow.fs()->OnOpen([&](std::string_view) {
      const int now = ++opening;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(2ms);
      --opening;
    });
    EXPECT_EQ(Rows(slow.view(), c.pool).size(), 120u);
    slow.fs()->OnOpen(nullptr);
    if (c.many) {
      EXPECT_GT(most.load(), 1) << c.pool.start << " to " << c.pool.most;
    } else {
      EXPECT_EQ(most.load(), 1);
    }
  }
}

// Cancelled while the first file is opened: no file is started after
// that, each thread puts down the file in its hands, and no rows come.
TEST(SlowListing, CancelStopsWithinOneFileAndGivesNoRows) {
  for (InFlight pool : kPools) {
    SlowFolder slow(500us);
    SKIP_WITHOUT_FUSE(slow);
    for (int i = 0; i < 200; ++i) {
      WriteFile(slow.path() + "/f" + std::to_string(i) + ".xml",
                EskdFile("6.0", "556677-8899", "201412"));
    }
    eskd::CancelFlag cancel;
    std::atomic<int> opened{0};
    slow.fs()->OnOpen([&](std::string_view) {
      ++opened;
      cancel.Cancel();
    });
    eskd::ListProblems problems;
    EXPECT_TRUE(Rows(slow.view(), pool, &problems, &cancel).empty());
    EXPECT_TRUE(problems.files.empty());
    EXPECT_LE(opened.load(), static_cast<int>(pool.most)) << pool.start << " to " << pool.most;
    slow.fs()->OnOpen(nullptr);
  }
}

}  // namespace
