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

// A stretch [from, to) of sorted names whose compared bytes are equal;
// `filled`: those bytes fill their place, so the rest of their
// transformations may still tell them apart.
struct Run {
  std::size_t from, to;
  bool filled;
};

// The runs of more than one name among `count` sorted ones; `same(i)`:
// name i compares equal to name i - 1; `filled(i)` of the first of a run.
template <typename Same, typename Filled>
std::vector<Run> RunsOf(std::size_t count, Same same, Filled filled) {
  std::vector<Run> runs;
  for (std::size_t from = 0; from < count;) {
    std::size_t to = from + 1;
    while (to < count && same(to)) ++to;
    if (to - from > 1) runs.push_back(Run{from, to, filled(from)});
    from = to;
  }
  return runs;
}

// How much of a run's transformations is looked at in one round, with
// the zero that ends it: a run is told apart a piece at a time, so that
// what it holds stays the size of the keys however long the names agree.
constexpr std::size_t kPiece = 24;

// Puts in order the `count` names at `members`, whose transformations
// agree in their first `offset` bytes: by the next piece of each when
// `look_further`, and again in the runs that piece leaves, until the
// transformations end; what still ties in the order of `tie_less`.
void OrderRun(std::uint32_t* members, std::size_t count, std::size_t offset, bool look_further,
              const std::function<std::string_view(std::uint32_t)>& name_of,
              const std::function<bool(std::uint32_t, std::uint32_t)>& tie_less, unsigned threads) {
  if (!look_further) {
    SortOnThreads(members, members + count, tie_less, threads);
    return;
  }
  struct Piece {
    char bytes[kPiece];  // zeros after the transformation's end
    std::uint32_t index;
  };
  std::vector<Piece> pieces(count);
  ForPartsOnThreads(count, threads, [&](std::size_t from, std::size_t to) {
    std::string c_name, whole;
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t n = Transform(name_of(members[i]), c_name, whole);
      Piece& piece = pieces[i];
      std::memset(piece.bytes, 0, kPiece);
      if (n > offset)
        std::memcpy(piece.bytes, whole.data() + offset, std::min(n - offset, kPiece - 1));
      piece.index = members[i];
    }
  });
  SortOnThreads(
      pieces.begin(), pieces.end(),
      [](const Piece& a, const Piece& b) { return std::strcmp(a.bytes, b.bytes) < 0; }, threads);
  for (std::size_t i = 0; i < count; ++i) members[i] = pieces[i].index;
  std::vector<Run> runs = RunsOf(
      count, [&](std::size_t i) { return std::strcmp(pieces[i - 1].bytes, pieces[i].bytes) == 0; },
      [&](std::size_t i) { return pieces[i].bytes[kPiece - 2] != '\0'; });
  std::vector<Piece>().swap(pieces);
  for (const Run& run : runs) {
    OrderRun(members + run.from, run.to - run.from, offset + kPiece - 1, run.filled, name_of,
             tie_less, threads);
  }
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
  std::vector<std::uint32_t> order(heads.size());
  for (std::size_t i = 0; i < heads.size(); ++i) order[i] = heads[i].index;
  // Then each run of equal kept parts, once the heads are gone: where the
  // parts fill their slots, the rest of the transformations decides, as if
  // all of it had been kept; what ties stands in the order of `tie_less`.
  std::vector<Run> runs = RunsOf(
      heads.size(), [&](std::size_t i) { return kept(heads[i - 1], heads[i]) == 0; },
      [&](std::size_t i) { return slot(heads[i].index)[kSlot - 2] != '\0'; });
  std::vector<Head>().swap(heads);
  for (const Run& run : runs) {
    OrderRun(order.data() + run.from, run.to - run.from, run.filled ? kSlot - 1 : 0, run.filled,
             name_of, tie_less, threads);
  }
  return order;
}

}  // namespace text
