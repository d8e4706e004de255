// The processors of this process on Linux: its affinity and its cgroup's
// CPU quota.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "os/cpus.h"

namespace os {

namespace {

// The processors the scheduler may put this process's threads on. The set
// is sized for the machine: a fixed cpu_set_t holds 1,024 and the call
// fails on a machine with more.
unsigned AffinityCpus() {
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) return 0;
    std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    int got = sched_getaffinity(0, bytes, set);
    int error = errno;
    unsigned count = got == 0 ? static_cast<unsigned>(CPU_COUNT_S(bytes, set)) : 0;
    CPU_FREE(set);
    if (got == 0) return count;
    if (error != EINVAL) return 0;
  }
  return 0;
}

// A small file of the kernel's whole (their size shows as 0 until read).
std::optional<std::string> ReadSmallFile(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 64 * 1024) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

unsigned UsableCpus() {
  unsigned cpus = AffinityCpus();
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  std::optional<std::string> cgroup = ReadSmallFile("/proc/self/cgroup");
  if (cgroup) {
    std::optional<unsigned> granted = CpusOfCgroups(*cgroup, [](std::string_view path) {
      std::string file = "/sys/fs/cgroup";
      if (path != "/") file += path;
      return ReadSmallFile(file + "/cpu.max");
    });
    if (granted && (cpus == 0 || *granted < cpus)) cpus = *granted;
  }
  return std::max(cpus, 1u);
}

}  // namespace os
