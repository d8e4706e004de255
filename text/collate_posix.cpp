#include "text/collate.h"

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

CollationKey::CollationKey(std::string_view name) {
  // A file name holds no zero byte; strxfrm needs one at the end.
  const std::string text(name);
  // The transformation of a name is a few times its length; one call
  // mostly suffices, a second one fits exactly.
  key_.resize(text.size() * 4 + 16);
  std::size_t n = std::strxfrm(key_.data(), text.c_str(), key_.size());
  if (n >= key_.size()) {
    key_.resize(n + 1);
    n = std::strxfrm(key_.data(), text.c_str(), key_.size());
  }
  key_.resize(n);
}

int Compare(const CollationKey& a, const CollationKey& b) {
  // Byte by byte, as strcmp compares transformed strings.
  return a.key_.compare(b.key_);
}

}  // namespace text
