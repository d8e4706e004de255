#include "os/cancel.h"

#include <algorithm>

#include "os/system.h"

namespace os {
namespace {

// The innermost Worker of this thread, or null.
thread_local const CallCanceller::Worker* t_worker = nullptr;

}  // namespace

void CallCanceller::Cancel() {
  cancelled_.store(true, std::memory_order_relaxed);
  // Under the lock: a Worker that has ended closed its thread's handle and
  // is no longer listed, so a call of that thread for something else is
  // never cancelled.
  MutexLock lock(mutex_);
  for (const Worker* worker : workers_) {
    if (worker->thread_ != 0) system::CancelCalls(worker->thread_);
  }
}

CallCanceller::Worker::Worker(const CallCanceller* canceller)
    : canceller_(canceller), outer_(t_worker) {
  t_worker = this;
  if (!canceller_) return;
  thread_ = system::ThisThreadForCancel();
  MutexLock lock(canceller_->mutex_);
  // A Worker that cannot be listed for want of memory is still marked
  // cancelled through the flag; only its waiting call is not reached.
  try {
    canceller_->workers_.push_back(this);
  } catch (...) {
  }
}

CallCanceller::Worker::~Worker() {
  t_worker = outer_;
  if (!canceller_) return;
  {
    MutexLock lock(canceller_->mutex_);
    auto& workers = canceller_->workers_;
    workers.erase(std::remove(workers.begin(), workers.end(), this), workers.end());
  }
  if (thread_ != 0) system::CloseThread(thread_);
}

Error CancelledHere(const std::string& path) {
  for (const CallCanceller::Worker* w = t_worker; w; w = w->outer_) {
    if (w->canceller_ && w->canceller_->cancelled()) return Error{kErrCancelled, path};
  }
  return Error{};
}

}  // namespace os
