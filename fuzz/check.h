// An invariant that a fuzz target holds: a broken one stops the run with a
// crash, which libFuzzer records with the input.
#pragma once

#include <cstdlib>

namespace fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace fuzz
