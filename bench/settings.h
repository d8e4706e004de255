// What every benchmark program reads from its environment.
//
//   VORANT_BENCH_SEED       seed of the generated folders (default 1412)
//   VORANT_BENCH_MAX_FILES  largest folder to measure (default 100000);
//                           10000 skips the slow 100,000-file cases
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench_settings {

inline std::uint64_t Seed() {
  const char* s = std::getenv("VORANT_BENCH_SEED");
  return (s && *s) ? std::strtoull(s, nullptr, 10) : 1412;
}

inline std::size_t MaxFiles() {
  const char* s = std::getenv("VORANT_BENCH_MAX_FILES");
  return (s && *s) ? std::strtoull(s, nullptr, 10) : 100000;
}

}  // namespace bench_settings
