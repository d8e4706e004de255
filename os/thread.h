// The one way the program starts work off the calling thread, counts what
// nobody waits for, and hands results back to the thread that asked.
//
// A program that starts threads for speed or for a window's sake must still
// do its work when the system gives no more threads (std::thread then
// throws std::system_error). Each start says what "no thread" means for
// its caller (IfNoThread): the work runs on the calling thread, as a
// program with one thread did it, slower on a slow share but with the same
// result; or it is dropped, where the caller does without it.
//
// Work is either joined (StartJoined: the caller waits for it, as for a
// copy, which must be finished or not started) or detached (StartDetached:
// nobody waits, as for a read that a share gone away may keep for good).
// Detached work is counted until it has ended (DetachedInFlight), so that
// the program, at its end, knows whether any is left.
//
// Results go back through a Mailbox: the thread that asked listens, the
// work posts, and a result posted once nobody listens wakes nobody and
// goes with the box.
//
// Threads: every function here may be called from any thread; a Mailbox
// as its comments say.
#pragma once

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "os/mutex.h"

namespace os {

// What a start does when the system gives no thread.
enum class IfNoThread {
  kRunHere,  // the work runs on the calling thread before the start returns
  kDrop,     // the work does not run; the caller does without it
};

// `body` on a thread of its own, which the caller joins. The thread
// returned is joinable only when one was started.
std::thread StartJoined(std::function<void()> body, IfNoThread if_no_thread);

// `body` on a thread of its own that nobody waits for. False only when the
// system gave no thread and `body` was dropped. From the call until `body`
// has returned and let go of what it holds, run here or not, it counts in
// DetachedInFlight.
bool StartDetached(std::function<void()> body, IfNoThread if_no_thread);

// Detached work of this process that has not ended yet: what a program
// asks at its end, to end its process at once while work it need not wait
// for is still blocked.
int DetachedInFlight();

// Results that work posts to one listener, which takes them on its own
// thread. The box is shared (std::shared_ptr) by the listener and the
// work, so work that ends after the listener has gone still finds it; its
// result then wakes nobody, and goes when the last holder lets the box go.
template <typename Result>
class Mailbox {
 public:
  // On the listener's thread: each Post from now on calls `wake`, on the
  // posting thread and with the box locked (so StopListening waits for a
  // wake under way), to have the listener call Take soon.
  void Listen(std::function<void()> wake) VORANT_EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    wake_ = std::move(wake);
  }
  // On the listener's thread: `wake` has been called for the last time.
  // Results posted from now on wake nobody; a wake still on its way may
  // take them with the others.
  void StopListening() VORANT_EXCLUDES(mutex_) {
    std::function<void()> wake;
    MutexLock lock(mutex_);
    wake.swap(wake_);
  }
  // From any thread: `result` for Take, and the listener, if one listens,
  // woken.
  void Post(Result result) VORANT_EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    results_.push_back(std::move(result));
    if (wake_) wake_();
  }
  // On the listener's thread: the results posted since the last Take, in
  // the order posted.
  std::vector<Result> Take() VORANT_EXCLUDES(mutex_) {
    std::vector<Result> taken;
    MutexLock lock(mutex_);
    taken.swap(results_);
    return taken;
  }

 private:
  Mutex mutex_;
  std::function<void()> wake_ VORANT_GUARDED_BY(mutex_);
  std::vector<Result> results_ VORANT_GUARDED_BY(mutex_);
};

}  // namespace os
