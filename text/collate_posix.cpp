#include "text/collate.h"

#include <algorithm>
#include <clocale>
#include <cstring>

#include "text/sort.h"

namespace text {

bool CollationIsPlain() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  if (name == nullptr) return true;
  // "C.UTF-8" orders by code point, which UTF-8 bytes already do.
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

namespace {

// The whole transformation of `name` in `whole`, ended by a zero; its
// length. `c_name` and `whole` are buffers reused from call to call.
std::size_t Transform(std::string_view name, std::string& c_name, std::string& whole) {
  // A file name holds no zero byte; strxfrm needs one at the end.
  c_name.assign(name);
  // The transformation is some seven times the name's length in the
  // collations of glibc; one call mostly suffices, a second fits exactly.
  if (whole.size() < name.size() * 8 + 32) whole.resize(name.size() * 8 + 32);
  std::size_t n = std::strxfrm(whole.data(), c_name.c_str(), whole.size());
  if (n >= whole.size()) {
    whole.resize(n + 1);
    n = std::strxfrm(whole.data(), c_name.c_str(), whole.size());
  }
  return n;
}

}  // namespace

void CollationKeys::Add(std::string_view name) {
  const std::size_t n = Transform(name, c_name_, whole_);
  const std::size_t at = keys_.size();
  keys_.resize(at + kSlot);  // zeros after the part kept
  std::memcpy(keys_.data() + at, whole_.data(), std::min(n, kSlot - 1));
  ++count_;
}

void CollationKeys::AddAll(std::uint32_t count,
                           const std::function<std::string_view(std::uint32_t)>& name_of,
                           unsigned threads) {
  const std::size_t first = count_;
  keys_.resize((first + count) * kSlot);  // zeros after the parts kept
  // Each name has its slot: the threads write apart.
  ForPartsOnThreads(count, threads, [&](std::size_t from, std::size_t to) {
    std::string c_name, whole;
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t n = Transform(name_of(static_cast<std::uint32_t>(i)), c_name, whole);
      std::memcpy(keys_.data() + (first + i) * kSlot, whole.data(), std::min(n, kSlot - 1));
    }
  });
  count_ += count;
}

std::vector<std::uint32_t> CollationKeys::Order(
    const std::function<std::string_view(std::uint32_t)>& name_of,
    const std::function<bool(std::uint32_t, std::uint32_t)>& tie_less, unsigned threads) const {
  const auto slot = [this](std::uint32_t i) { return keys_.data() + i * kSlot; };
  // The names of one folder share long beginnings, and so do their keys.
  // Past the part all keys share, eight bytes of each key sit beside its
  // number: most comparisons end there, without a look into the keys.
  std::size_t shared = std::string::npos;
  for (std::uint32_t i = 1; i < count_ && shared > 0; ++i) {
    const char* a = slot(0);
    const char* b = slot(i);
    std::size_t n = 0;
    while (n < shared && a[n] != '\0' && a[n] == b[n]) ++n;
    shared = n;
  }
  if (shared == std::string::npos) shared = 0;

  // Eight bytes a head and its number, in 12 bytes: the heads are the
  // largest part of the sort's memory after the keys.
  struct Head {
    std::uint32_t high, low;  // the eight bytes, big-endian, zeros after the key's end
    std::uint32_t index;
  };
  std::vector<Head> heads(count_);
  for (std::uint32_t i = 0; i < heads.size(); ++i) {
    // Every slot ends in a zero: the bytes read stay within it.
    const char* key = slot(i) + shared;
    std::uint64_t bytes = 0;
    bool ended = false;
    for (int k = 0; k < 8; ++k) {
      const auto byte = static_cast<unsigned char>(ended ? 0 : key[k]);
      ended = ended || byte == 0;
      bytes = (bytes << 8) | byte;
    }
    heads[i] = {static_cast<std::uint32_t>(bytes >> 32), static_cast<std::uint32_t>(bytes), i};
  }
  // By the kept parts first; names whose kept parts are equal stand
  // together, in no particular order yet.
  const auto kept = [&](const Head& a, const Head& b) {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    return std::strcmp(slot(a.index) + shared, slot(b.index) + shared);
  };
  SortOnThreads(
      heads.begin(), heads.end(), [&](const Head& a, const Head& b) { return kept(a, b) < 0; },
      threads);
  // Then each run of equal kept parts: where they fill their slots, the
  // rest of the transformations decides, as if all of it had been kept;
  // each name of the run is transformed whole once. What still ties is
  // put in the order of `tie_less`.
  std::vector<std::string> wholes;
  std::vector<std::uint32_t> members;
  for (std::size_t from = 0; from < heads.size();) {
    std::size_t to = from + 1;
    while (to < heads.size() && kept(heads[from], heads[to]) == 0) ++to;
    if (to - from > 1) {
      const bool filled = slot(heads[from].index)[kSlot - 2] != '\0';
      members.clear();
      for (std::size_t i = from; i < to; ++i) members.push_back(heads[i].index);
      wholes.assign(members.size(), std::string());
      if (filled) {
        ForPartsOnThreads(members.size(), threads, [&](std::size_t begin, std::size_t end) {
          std::string c_name;
          for (std::size_t i = begin; i < end; ++i) {
            wholes[i].resize(Transform(name_of(members[i]), c_name, wholes[i]));
          }
        });
      }
      std::vector<std::uint32_t> places(members.size());
      for (std::uint32_t i = 0; i < places.size(); ++i) places[i] = i;
      SortOnThreads(
          places.begin(), places.end(),
          [&](std::uint32_t a, std::uint32_t b) {
            const int c = wholes[a].compare(wholes[b]);
            if (c != 0) return c < 0;
            return tie_less(members[a], members[b]);
          },
          threads);
      for (std::size_t i = 0; i < places.size(); ++i) heads[from + i].index = members[places[i]];
    }
    from = to;
  }
  std::vector<std::uint32_t> order(heads.size());
  for (std::size_t i = 0; i < heads.size(); ++i) order[i] = heads[i].index;
  return order;
}

}  // namespace text
