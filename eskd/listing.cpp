#include "eskd/listing.h"

#include <algorithm>
#include <cstdint>

#include "eskd/file_pool.h"

namespace eskd {

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The first 16 bytes of a name, ASCII letters folded, big-endian in two
// words and padded with zeros: comparing the words orders names as
// RowNameLess does as far as those bytes go. A file name holds no zero
// byte, so a shorter name that is a prefix of a longer one comes first,
// as there.
struct SortKey {
  std::uint64_t head[2];
  std::uint32_t index;
};

SortKey MakeSortKey(std::string_view name, std::uint32_t index) {
  SortKey key{{0, 0}, index};
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint64_t byte = i < name.size() ? FoldAscii(static_cast<unsigned char>(name[i])) : 0;
    key.head[i / 8] = (key.head[i / 8] << 8) | byte;
  }
  return key;
}

}  // namespace

std::string_view TrimFilter(std::string_view text) {
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool HasXmlExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && FoldAscii(ext[1]) == 'x' && FoldAscii(ext[2]) == 'm' &&
         FoldAscii(ext[3]) == 'l';
}

bool RowNameLess(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Names in one folder share long prefixes; equal bytes need no folding.
    if (a[i] == b[i]) continue;
    unsigned char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // std::string_view compares as unsigned char
}

void SortRows(std::vector<FileRow>& rows) {
  // Sorting small keys moves a few bytes where a row would move four
  // strings, and most comparisons end within the keys' first 16 folded
  // bytes without following a pointer to the name.
  std::vector<SortKey> keys(rows.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i] = MakeSortKey(rows[i].name, i);
  std::sort(keys.begin(), keys.end(), [&rows](const SortKey& a, const SortKey& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return RowNameLess(rows[a.index].name, rows[b.index].name);
  });
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
  keys = {};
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

std::vector<FileRow> ListFolder(os::Folder& folder, std::string_view filter_text,
                                ListProblems* problems, const CancelFlag* cancel) {
  std::vector<FileRow> rows =
      ReadCandidates(folder, TrimFilter(filter_text), problems, cancel, DefaultInFlight());
  SortRows(rows);
  return rows;
}

std::vector<FileRow> ListFolder(const std::string& path, std::string_view filter_text,
                                ListProblems* problems, const CancelFlag* cancel) {
  os::Error error;
  os::Folder folder = os::Folder::Open(path, error);
  if (!folder.is_open()) {
    if (problems) problems->folder = error;
    return {};
  }
  return ListFolder(folder, filter_text, problems, cancel);
}

}  // namespace eskd
