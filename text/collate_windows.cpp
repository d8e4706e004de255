/*
 * Keeps the names as zero-ended UTF-16 in one string, with the offset of each in `starts_`, and
 * sorts the key numbers by comparing those strings. The conversion is done on adding, so ordering
 * never asks `name_of` again.
 */
#include "text/collate.h"

#include <windows.h>

#include <algorithm>

#include "text/windows1252.h"

namespace text {

bool CollationIsPlain() { return false; }

void CollationKeys::AddAll(std::uint32_t count,
                           const std::function<std::string_view(std::uint32_t)>& name_of,
                           unsigned /*threads*/) {
  starts_.reserve(starts_.size() + count);
  for (std::uint32_t i = 0; i < count; ++i) Add(name_of(i));
}

void CollationKeys::Add(std::string_view name) {
  // Taken before the name is appended: "ab" and then "c" start at 0 and 3. Offsets, unlike
  // pointers, survive the growth of `keys_`.
  starts_.push_back(keys_.size());
  const std::u16string wide = Utf8ToUtf16(name);
  keys_.append(wide.begin(), wide.end());
  keys_.push_back(L'\0');
}

std::vector<std::uint32_t> CollationKeys::Order(
    const std::function<std::string_view(std::uint32_t)>& /*name_of*/,
    const std::function<bool(std::uint32_t, std::uint32_t)>& tie_less, unsigned /*threads*/) const {
  std::vector<std::uint32_t> order(starts_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    // The list view with LVS_SORTASCENDING orders its rows by this very
    // comparison: CompareStringEx in the thread's locale, case ignored.
    const int c = lstrcmpiW(keys_.c_str() + starts_[a], keys_.c_str() + starts_[b]);
    // std::sort is not stable, so names that compare equal need `tie_less`.
    if (c != 0) return c < 0;
    return tie_less(a, b);
  });
  return order;
}

}  // namespace text
