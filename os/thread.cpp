#include "os/thread.h"

#include <atomic>
#include <system_error>

#include "os/system.h"
#include "os/testing.h"

namespace os {
namespace {

std::atomic<int> detached_in_flight{0};
// For tests: every start is told that the system gives no thread.
std::atomic<bool> refuse_threads{false};

// Runs `body`, lets go of what it holds, and only then stops counting it.
void RunCounted(std::function<void()>& body) {
  body();
  body = nullptr;
  detached_in_flight.fetch_sub(1);
}

}  // namespace

std::thread StartJoined(std::function<void()> body, IfNoThread if_no_thread) {
  if (!refuse_threads.load()) {
    try {
      // The thread takes a copy: where it cannot start, `body` is still here.
      return std::thread(body);
    } catch (const std::system_error&) {
    }
  }
  if (if_no_thread == IfNoThread::kRunHere) body();
  return std::thread();
}

bool StartDetached(std::function<void()> body, IfNoThread if_no_thread) {
  detached_in_flight.fetch_add(1);
  // The thread takes a copy: where it cannot start, `body` is still here.
  if (!refuse_threads.load() && system::StartDetached([body]() mutable { RunCounted(body); })) {
    return true;
  }
  if (if_no_thread == IfNoThread::kDrop) {
    detached_in_flight.fetch_sub(1);
    return false;
  }
  RunCounted(body);
  return true;
}

int DetachedInFlight() { return detached_in_flight.load(); }

namespace testing {

void RefuseThreads(bool refuse) { refuse_threads.store(refuse); }

}  // namespace testing

}  // namespace os
