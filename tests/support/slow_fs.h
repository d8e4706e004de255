// A folder seen through a slow file system, as a folder on a file server
// is seen: a real file system (FUSE, served by this process) that passes
// a folder through and waits a set time in each call (lookup, getattr,
// open, read, readdir, release), serving every call on a thread of its
// own, as a server serves requests side by side.
//
// Mounting needs /dev/fuse and the right to mount (root, or fusermount3).
// Where either is missing, Mount says why, and tests skip with that
// reason instead of passing.
//
// Threads: the file system's calls are served on threads of the FUSE loop,
// side by side, while the test's thread reads through the mount and sets
// faults, the open hook and whether the share is gone. `mutex_` guards the
// faults, the hook and `gone_`; a call that finds the share gone waits on
// `back_` until Gone(false). The counters are atomics, read from any thread. The hook is called
// without the lock, on a serving thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "os/mutex.h"

struct fuse;

namespace testing_fixture {

class SlowFs {
 public:
  // Mounts a view of folder `source` on the empty folder `mount_point`,
  // waiting `delay` in each call. Nothing, and `why_not` set, when it
  // cannot be mounted here.
  static std::unique_ptr<SlowFs> Mount(const std::string& source, const std::string& mount_point,
                                       std::chrono::microseconds delay, std::string& why_not);
  // Unmounts, once the files opened through the view are closed.
  ~SlowFs();
  SlowFs(const SlowFs&) = delete;
  SlowFs& operator=(const SlowFs&) = delete;

  // Faults of the server: opening or reading entry `name` of the folder
  // fails with the system's error `code` (0 takes the fault back).
  void FailOpen(const std::string& name, int code);
  void FailRead(const std::string& name, int code);

  // Called on the serving thread whenever an entry is opened, with its
  // name, before the open is carried out: a test changes the folder at
  // that moment. Set it before the files are read.
  void OnOpen(std::function<void(std::string_view name)> hook);

  // A share that has gone away: while gone, every call waits (after its
  // delay) until the test lets the calls go with Gone(false). The kernel
  // does not interrupt a call the server has taken, so a program in such a
  // call stays in it, as it does on a network share that does not answer.
  // The file system lets its calls go by itself before it is unmounted.
  void Gone(bool gone);
  // The calls that wait because the file system is gone.
  long waiting() const { return waiting_.load(); }

  // The calls served so far, and the most that were being served at once.
  long calls() const { return calls_.load(); }
  long most_at_once() const { return most_at_once_.load(); }

  // The server's side, for the file system's callbacks only.
  struct Ops;

 private:
  SlowFs() = default;
  // Waits the call's time and counts it; a Call lives as long as the call.
  class Call;
  std::string Source(const char* path) const;  // the path in the source folder
  enum class Step { kOpen, kRead };
  int Fault(Step step, const char* path) VORANT_EXCLUDES(mutex_);

  std::string source_;
  std::string mount_point_;
  std::chrono::microseconds delay_{0};
  ::fuse* fuse_ = nullptr;
  std::thread loop_;
  os::Mutex mutex_;
  std::map<std::string, int> fail_open_ VORANT_GUARDED_BY(mutex_);
  std::map<std::string, int> fail_read_ VORANT_GUARDED_BY(mutex_);
  std::function<void(std::string_view)> on_open_ VORANT_GUARDED_BY(mutex_);
  std::condition_variable back_;  // gone_ became false
  bool gone_ VORANT_GUARDED_BY(mutex_) = false;
  std::atomic<long> waiting_{0};
  std::atomic<long> calls_{0};
  std::atomic<long> in_call_{0};
  std::atomic<long> most_at_once_{0};
};

// A temporary folder and a slow view of it, both removed at the end: the
// files are written in `path()` and read through `view()`.
class SlowFolder {
 public:
  explicit SlowFolder(std::chrono::microseconds delay);
  ~SlowFolder();

  // Nothing when the view could not be mounted; why_not() says why.
  SlowFs* fs() const { return fs_.get(); }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return source_; }
  const std::string& view() const { return view_; }

 private:
  std::string base_;
  std::string source_;
  std::string view_;
  std::string why_not_;
  std::unique_ptr<SlowFs> fs_;
};

}  // namespace testing_fixture
