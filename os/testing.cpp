#include "os/testing.h"

#include <atomic>

#include "os/system.h"

namespace os::testing {

namespace {
std::atomic<void (*)(Point)> g_hook{nullptr};
}

void SetHook(void (*hook)(Point)) { g_hook.store(hook); }

void Reach(Point point) {
  if (auto hook = g_hook.load()) hook(point);
}

void ForceNamedTemporaryFiles(bool force) { system::g_force_named.store(force); }

void UseOneTemporaryName(const char* name) { system::g_temporary_name.store(name); }

}  // namespace os::testing
