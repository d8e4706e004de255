#include "eskd/row_order.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "os/cpus.h"
#include "text/collate.h"
#include "text/sort.h"

namespace eskd {
namespace {

// The first 24 bytes of a name, ASCII letters folded, big-endian in three
// words and padded with zeros: comparing the words orders names as
// RowNameLess does as far as those bytes go. A file name holds no zero
// byte, so a shorter name that is a prefix of a longer one comes first,
// as there.
struct SortKey {
  std::uint64_t head[3];
  std::uint32_t index;
};

SortKey MakeSortKey(std::string_view name, std::uint32_t index) {
  SortKey key{{0, 0, 0}, index};
  for (std::size_t i = 0; i < 24; ++i) {
    std::uint64_t byte = i < name.size() ? text::FoldAscii(static_cast<unsigned char>(name[i])) : 0;
    key.head[i / 8] = (key.head[i / 8] << 8) | byte;
  }
  return key;
}

// The indices of the rows in the plain order.
std::vector<std::uint32_t> PlainOrder(const std::vector<FileRow>& rows, unsigned threads) {
  // Sorting small keys moves a few bytes where a row would move four
  // strings, and most comparisons end within the keys' first 24 folded
  // bytes without following a pointer to the name: names of one folder
  // often share their first dozen bytes ("moms_201412_").
  std::vector<SortKey> keys(rows.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i] = MakeSortKey(rows[i].name, i);
  text::SortOnThreads(
      keys.begin(), keys.end(),
      [&rows](const SortKey& a, const SortKey& b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        if (a.head[2] != b.head[2]) return a.head[2] < b.head[2];
        return RowNameLess(rows[a.index].name, rows[b.index].name);
      },
      threads);
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
  return order;
}

// The indices of the rows in the user's collation. Each name is prepared
// once; names the collation finds equal stand in the plain order, so that
// the list has one order whatever order the folder gave.
std::vector<std::uint32_t> CollatedOrder(const std::vector<FileRow>& rows, unsigned threads) {
  const auto name_of = [&rows](std::uint32_t i) -> std::string_view { return rows[i].name; };
  text::CollationKeys keys;
  keys.AddAll(static_cast<std::uint32_t>(rows.size()), name_of, threads);
  return keys.Order(
      name_of,
      [&rows](std::uint32_t a, std::uint32_t b) { return RowNameLess(rows[a].name, rows[b].name); },
      threads);
}

}  // namespace

bool RowNameLess(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Names in one folder share long prefixes; equal bytes need no folding.
    if (a[i] == b[i]) continue;
    unsigned char x = text::FoldAscii(a[i]), y = text::FoldAscii(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // std::string_view compares as unsigned char
}

void SortRows(std::vector<FileRow>& rows) {
  // The processors the reading used are free again.
  const unsigned threads = os::UsableCpus();
  std::vector<std::uint32_t> order =
      text::CollationIsPlain() ? PlainOrder(rows, threads) : CollatedOrder(rows, threads);
  // Put the rows in that order in place, one cycle of the permutation at
  // a time: no second vector of rows, which would double the peak memory.
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    FileRow held = std::move(rows[start]);
    std::uint32_t to = start;
    for (;;) {
      std::uint32_t from = order[to];
      order[to] = to;
      if (from == start) break;
      rows[to] = std::move(rows[from]);
      to = from;
    }
    rows[to] = std::move(held);
  }
}

}  // namespace eskd
