// Starting a thread where the system may have none to give.
//
// A program that starts threads for speed or for a window's sake must still
// do its work when the system gives no more threads (std::thread then
// throws std::system_error): the work is done on the calling thread, as a
// program with one thread did it, slower on a slow share but with the same
// result. The two forms below are the one place that says how a refusal
// shows; each caller says what "here" means for it.
//
// Threads: both functions may be called from any thread.
#pragma once

#include <functional>
#include <optional>
#include <thread>

namespace os {

// `body` on a thread of its own, or nothing when the system gives no
// thread; `body` has then not run, and the caller does the work itself.
std::optional<std::thread> TryStartThread(std::function<void()> body);

// `body` on a thread of its own, or, when the system gives no thread, on
// this one before the call returns. The thread returned is joinable only
// when one was started.
std::thread StartThreadOrRunHere(std::function<void()> body);

// `body` on a thread of its own that nobody waits for: true when it
// started, false when the system gave no thread (`body` has then not run).
bool TryStartDetached(std::function<void()> body);

// `body` on a thread of its own that nobody waits for, or, when the system
// gives no thread, on this one before the call returns.
void RunDetachedOrHere(std::function<void()> body);

}  // namespace os
