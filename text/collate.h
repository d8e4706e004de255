// The order of names that a person expects in a list: the user's collation,
// without regard to case, as the system's own lists order them. On POSIX
// that is the collation of LC_COLLATE, which the program takes from the
// environment at start (setlocale); on Windows it is the comparison of the
// list view, the user's locale without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Whether the collation in effect is the plain one of the C and POSIX
// locales (C.UTF-8 too), in which names are ordered by their bytes: then
// the caller orders by bytes and CollationKey is not needed. Never on
// Windows, where the user always has a locale.
bool CollationIsPlain();

// One name prepared for many comparisons in the collation in effect when
// it was made. Two names that the collation finds equal compare equal; a
// caller that needs one order for every set of names breaks the tie.
class CollationKey {
 public:
  // `name` is UTF-8 on Windows and bytes as on disk on POSIX.
  explicit CollationKey(std::string_view name);

  // Negative, zero or positive as `a` comes before, with or after `b`.
  friend int Compare(const CollationKey& a, const CollationKey& b);

 private:
#ifdef _WIN32
  std::wstring text_;  // the name as the list view compares it, in UTF-16
#else
  std::string key_;  // strxfrm's transformation: compared byte by byte
#endif
};

}  // namespace text
