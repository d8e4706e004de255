// The processors of this process on Windows: the active processors,
// limited to those of the process's affinity mask.
#include <windows.h>

#include <algorithm>
#include <bit>

#include "os/cpus.h"

namespace os {

unsigned UsableCpus() {
  unsigned cpus = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  // Both masks are 0 when the process's threads are in several processor
  // groups: the active count is all there is to go by then.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    unsigned allowed = static_cast<unsigned>(std::popcount(process_mask));
    if (cpus == 0 || allowed < cpus) cpus = allowed;
  }
  return std::max(cpus, 1u);
}

}  // namespace os
