#include "text/collate.h"

#include <algorithm>
#include <clocale>
#include <cstring>

namespace text {

bool CollationIsPlain() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  if (name == nullptr) return true;
  // "C.UTF-8" orders by code point, which UTF-8 bytes already do.
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

void CollationKeys::Add(std::string_view name) {
  // A file name holds no zero byte; strxfrm needs one at the end.
  scratch_.assign(name);
  starts_.push_back(keys_.size());
  const std::size_t at = keys_.size();
  // The transformation is some eight times the name's length in the
  // collations of glibc; one call mostly suffices, a second fits exactly.
  keys_.resize(at + name.size() * 8 + 32);
  std::size_t n = std::strxfrm(keys_.data() + at, scratch_.c_str(), keys_.size() - at);
  if (n >= keys_.size() - at) {
    keys_.resize(at + n + 1);
    n = std::strxfrm(keys_.data() + at, scratch_.c_str(), keys_.size() - at);
  }
  keys_.resize(at + n + 1);
}

std::vector<std::uint32_t> CollationKeys::Order(
    const std::function<bool(std::uint32_t, std::uint32_t)>& tie_less) const {
  // The names of one folder share long beginnings, and so do their keys.
  // Past the part all keys share, eight bytes of each key sit beside its
  // number: most comparisons end there, without a look into the keys.
  std::size_t shared = std::string::npos;
  for (std::size_t i = 1; i < starts_.size() && shared > 0; ++i) {
    const char* a = keys_.data() + starts_[0];
    const char* b = keys_.data() + starts_[i];
    std::size_t n = 0;
    while (n < shared && a[n] != '\0' && a[n] == b[n]) ++n;
    shared = n;
  }
  if (shared == std::string::npos) shared = 0;

  struct Head {
    std::uint64_t bytes;  // big-endian, zeros after the key's end
    std::uint32_t index;
  };
  std::vector<Head> heads(starts_.size());
  for (std::uint32_t i = 0; i < heads.size(); ++i) {
    const char* key = keys_.data() + starts_[i] + shared;
    std::uint64_t bytes = 0;
    bool ended = false;
    for (int k = 0; k < 8; ++k) {
      const auto byte = static_cast<unsigned char>(ended ? 0 : key[k]);
      ended = ended || byte == 0;
      bytes = (bytes << 8) | byte;
    }
    heads[i] = {bytes, i};
  }
  std::sort(heads.begin(), heads.end(), [&](const Head& a, const Head& b) {
    if (a.bytes != b.bytes) return a.bytes < b.bytes;
    const int c = std::strcmp(keys_.data() + starts_[a.index] + shared,
                              keys_.data() + starts_[b.index] + shared);
    if (c != 0) return c < 0;
    return tie_less(a.index, b.index);
  });
  std::vector<std::uint32_t> order(heads.size());
  for (std::size_t i = 0; i < heads.size(); ++i) order[i] = heads[i].index;
  return order;
}

}  // namespace text
