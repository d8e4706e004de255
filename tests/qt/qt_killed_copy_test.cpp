// The Qt dialog ended by a signal in the middle of a copy, on a file
// system that has no unnamed temporary files (a network share, a USB stick
// are such; here a FUSE mount made by the test): no temporary file stays
// behind, although the dialog's program arranges nothing for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "qt/file_list.h"
#include "qt/main_dialog.h"
#include "qt/message_boxes.h"
#include "tests/qt/qt_test_app.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_fixture::EskdFile;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

class NoMessages : public qt::MessageBoxes {
 public:
  void show(QWidget*, const QString&, const QString&, qt::MessageIcon) override {}
};

// The entries of `folder` other than "a.xml", one word each.
std::string Leftovers(const std::string& folder) {
  std::string names;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename() != "a.xml") names += e.path().filename().string() + " ";
  }
  return names;
}

bool HasTemporaryFile(const std::string& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().filename().string().rfind(".vorant-", 0) == 0) return true;
  }
  return false;
}

// `back` seen through a FUSE file system at `at`, for as long as it lives.
class FuseMount {
 public:
  FuseMount(const std::string& back, const std::string& at) : at_(at) {
    using testing_fixture::Quote;
    mounted_ = RunCommand("bindfs " + Quote(back) + " " + Quote(at)).exit_code == 0;
  }
  ~FuseMount() {
    using testing_fixture::Quote;
    if (mounted_) RunCommand("fusermount -u " + Quote(at_) + " || umount -l " + Quote(at_));
  }
  bool mounted() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

// In a child process: the dialog on `folder`, its "FEL" row selected and
// the adapt button pressed. It does not come back from the copy.
[[noreturn]] void AdaptInDialog(const std::string& folder) {
  testing_fixture::QtApp();
  testing_fixture::FakeSettings settings;
  settings.native["C:\\"] = folder;
  settings.native_otherwise = "/nonexistent";
  NoMessages messages;
  testing_fixture::FakeChooser chooser;
  qt::MainDialog dialog(settings, messages, chooser);
  dialog.show();
  if (!QTest::qWaitFor([&] { return dialog.fileList()->rows().size() == 1; }, 60000)) ::_exit(3);
  dialog.fileList()->selectionModel()->select(
      dialog.fileList()->listModel().index(0, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::mouseClick(dialog.adaptButton(), Qt::LeftButton);
  ::_exit(0);
}

TEST(KilledDialog, LeavesNoTemporaryFileOnAFileSystemWithoutUnnamedFiles) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse to mount on";
  if (RunCommand("command -v bindfs").exit_code != 0) GTEST_SKIP() << "bindfs is not installed";
  TempDir back, at;
  FuseMount mount(back.path(), at.path());
  if (!mount.mounted()) GTEST_SKIP() << "bindfs could not mount (no right to mount here)";
  // The point of the mount: it has no unnamed files.
  int probe = ::open(at.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe >= 0) ::close(probe);
  ASSERT_LT(probe, 0) << "the FUSE mount has unnamed files after all";

  // A "FEL" file whose body is a gigabyte of zeros, sparse on disk: the
  // copy takes long enough to be caught in the middle.
  const std::string head = EskdFile("3.0", "556677-8899", "201412");
  {
    int fd = ::open(back.Path("a.xml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(head.size()) + (1ll << 30)), 0);
    ::close(fd);
  }

  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) AdaptInDialog(at.path());
    // Caught with its temporary file there, never after a fixed wait.
    bool writing = false;
    for (int i = 0; i < 600000 && !writing; ++i) {
      writing = HasTemporaryFile(back.path());
      if (!writing) ::usleep(100);
    }
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(writing) << "the copy was never seen being written";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    // A file removed while open lives on as ".fuse_hidden…" until the
    // file system hears that the dead process's handle is closed, which
    // comes a moment after the process has ended.
    for (int i = 0; i < 500 && !Leftovers(back.path()).empty(); ++i) ::usleep(10000);
    EXPECT_EQ(Leftovers(back.path()), "");
    EXPECT_TRUE(back.Exists("a.xml"));
  }
}

}  // namespace
