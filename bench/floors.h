// The floors of the listing: the disk work it cannot avoid, written as
// plainly as possible, for the benchmarks of its time and of its memory.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace bench_floors {

inline bool EndsInXml(const char* name) {
  std::size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* e = name + n - 4;
  return e[0] == '.' && (e[1] | 0x20) == 'x' && (e[2] | 0x20) == 'm' && (e[3] | 0x20) == 'l';
}

// The floor, as plain as it gets: every ".xml" regular file opened, its
// first 4 KiB read, closed.
inline std::size_t ReadXmlHeads(const std::string& folder) {
  static char buffer[4096];
  std::size_t bytes = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_type != DT_REG || !EndsInXml(e->d_name)) continue;
    int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY);
    if (fd < 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) bytes += static_cast<std::size_t>(n);
    ::close(fd);
  }
  ::closedir(dir);
  return bytes;
}

// The floor on two threads: the folder enumerated first and the names of
// its ".xml" regular files held, then each opened, its first 4 KiB read,
// closed, by two threads that take the names in runs of 64.
inline std::size_t ReadXmlHeadsOnTwoThreads(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_type == DT_REG && EndsInXml(e->d_name)) names.emplace_back(e->d_name);
  }
  const int fd = ::dirfd(dir);
  std::atomic<std::size_t> next{0}, bytes{0};
  const auto work = [&] {
    char buffer[4096];
    std::size_t mine = 0;
    for (;;) {
      const std::size_t from = next.fetch_add(64);
      if (from >= names.size()) break;
      for (std::size_t i = from; i < std::min(from + 64, names.size()); ++i) {
        int file = ::openat(fd, names[i].c_str(), O_RDONLY);
        if (file < 0) continue;
        ssize_t n = ::read(file, buffer, sizeof buffer);
        if (n > 0) mine += static_cast<std::size_t>(n);
        ::close(file);
      }
    }
    bytes += mine;
  };
  std::thread other(work);
  work();
  other.join();
  ::closedir(dir);
  return bytes;
}

}  // namespace bench_floors
