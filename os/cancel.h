// Cancelling a task whose threads may wait in system calls.
//
// A read of a folder on a share that has gone away waits in a system call
// (an open, a read, a listing) for as long as the share stays away. A
// CallCanceller stands for one such task: the threads that work for it say
// so (Worker) for as long as they do, and Cancel then both marks the task
// cancelled and cancels the system call each of them is waiting in.
//
//   - On Windows a waiting call is cancelled with CancelSynchronousIo on
//     the thread that waits, the documented way; the call then fails with
//     ERROR_OPERATION_ABORTED, unless the driver cannot cancel it (then it
//     ends when the system lets it go, as it would have without Cancel).
//     Under Wine only calls that wait in the Wine server are cancelled (a
//     pipe, say); a call that waits in the Linux kernel (a read or an open
//     on a network or FUSE file system) is not: CancelSynchronousIo finds
//     nothing to cancel and the call goes on waiting.
//   - POSIX has no way to cancel a blocked read or open of a file from
//     another thread: there Cancel only marks the task cancelled.
//
// On every system, a thread that works for a cancelled task fails each
// further call of this layer that reads (Folder::Open, Folder::Next,
// Folder::OpenForReading, File::Read) at once, with kErrCancelled, instead
// of asking the system: a task cancelled between two of its calls goes no
// further than the call in its hands.
//
// Threads: Cancel and cancelled may be called from any thread at any time.
// A Worker belongs to the thread that made it; it may be made before or
// after Cancel, and Workers of one thread nest. `mutex_` guards the threads
// registered: Cancel cancels the calls of the threads registered at that
// moment, and a Worker that has ended is never reached, so no call a thread
// makes after it stopped working for the task is cancelled. What no lock
// can close: a thread that tested the mark an instant before Cancel, and
// enters its call an instant after CancelSynchronousIo looked, waits in
// that call as if it had not been cancelled. Cancelling promises only that
// the task's threads stop at their next call; whoever cancels never waits
// for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "os/mutex.h"
#include "os/os.h"

namespace os {

class CallCanceller {
 public:
  CallCanceller() = default;
  // No Worker may be left.
  ~CallCanceller() = default;
  CallCanceller(const CallCanceller&) = delete;
  CallCanceller& operator=(const CallCanceller&) = delete;

  // Marks the task cancelled (for good) and cancels the system call that
  // each of its threads waits in, where the system can.
  void Cancel() VORANT_EXCLUDES(mutex_);
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // While it lives, the thread that made it works for `canceller` (null:
  // for none). The canceller must outlive it.
  class Worker {
   public:
    explicit Worker(const CallCanceller* canceller);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

   private:
    friend class CallCanceller;
    friend Error CancelledHere(const std::string& path);
    const CallCanceller* const canceller_;
    std::intptr_t thread_ = 0;   // the system's handle of this thread, for Cancel; 0: none
    const Worker* const outer_;  // the thread's Worker made before this one
  };

 private:
  std::atomic<bool> cancelled_{false};
  // Workers register with a canceller they are handed as const: working
  // for a task changes nothing of the task.
  mutable Mutex mutex_;
  mutable std::vector<const Worker*> workers_ VORANT_GUARDED_BY(mutex_);
};

// Error{kErrCancelled, path} when the calling thread works for a task that
// has been cancelled; an Error that is ok() otherwise. For this layer's
// own calls.
Error CancelledHere(const std::string& path);

}  // namespace os
