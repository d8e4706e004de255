// Temporary files removed when a signal or a console event ends the
// program. The handler may interrupt the program anywhere, so the table
// is fixed in size, touched with atomics only, and the removal is the one
// system call that the handler makes.
#include "os/temporary_files_on_signal.h"

#include <atomic>
#include <cstring>

#include "os/system.h"

namespace os::pending {

namespace {

enum State : int { kFree, kFilling, kArmed };

}  // namespace

struct Slot {
  std::atomic<int> state{kFree};
  const Folder::Impl* folder = nullptr;
  char name[kNameSize] = {};
};

namespace {

// More files than this are never written at once by one program.
constexpr int kSlots = 8;
Slot g_slots[kSlots];

void RemoveAll() {
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed)
      system::Remove(*slot.folder, slot.name);
  }
}

}  // namespace

void PrepareForWriting() {
  // A function's static is made once, by whichever thread comes first.
  static const bool prepared = (system::OnTermination(RemoveAll), true);
  (void)prepared;
}

Slot* Claim(const Folder::Impl& folder, const char* name) {
  for (Slot& slot : g_slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    slot.folder = &folder;
    std::strncpy(slot.name, name, kNameSize - 1);
    slot.name[kNameSize - 1] = '\0';
    slot.state.store(kArmed, std::memory_order_release);
    return &slot;
  }
  return nullptr;
}

void Release(Slot* slot) {
  if (slot) slot->state.store(kFree, std::memory_order_release);
}

}  // namespace os::pending
