#include "os/thread.h"

#include <system_error>
#include <utility>

#include "os/system.h"

namespace os {

std::optional<std::thread> TryStartThread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

std::thread StartThreadOrRunHere(std::function<void()> body) {
  // The thread takes a copy: where it cannot start, `body` is still here.
  std::optional<std::thread> thread = TryStartThread(body);
  if (thread) return std::move(*thread);
  body();
  return std::thread();
}

bool TryStartDetached(std::function<void()> body) { return system::StartDetached(std::move(body)); }

void RunDetachedOrHere(std::function<void()> body) {
  // The thread takes a copy: where it cannot start, `body` is still here.
  if (!TryStartDetached(body)) body();
}

}  // namespace os
