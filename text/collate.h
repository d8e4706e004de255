// The order of names that a person expects in a list: the user's collation,
// without regard to case, as the system's own lists order them. On POSIX
// that is the collation of LC_COLLATE, which the program takes from the
// environment at start (setlocale); on Windows it is the comparison of the
// list view, the user's locale without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// `c` with the ASCII letters in lower case and every other byte as it is:
// how names compare in the plain order, and ".XML" matches ".xml".
constexpr unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether the collation in effect is the plain one of the C and POSIX
// locales (C.UTF-8 too), in which names are ordered by their bytes: then
// the caller orders by bytes and needs no CollationKeys. Never on Windows,
// where the user always has a locale.
bool CollationIsPlain();

// Names prepared for many comparisons in the collation in effect when they
// were added: the i-th name added is key i. Two names that the collation
// finds equal compare equal; a caller that needs one order for every set
// of names breaks the tie.
class CollationKeys {
 public:
  // `name` is UTF-8 on Windows and bytes as on disk on POSIX.
  void Add(std::string_view name);

  // Adds names 0 to count - 1 of `name_of`, on up to `threads` threads.
  void AddAll(std::uint32_t count, const std::function<std::string_view(std::uint32_t)>& name_of,
              unsigned threads);

  // The numbers of all keys in ascending order, sorted on up to `threads`
  // threads; keys that compare equal stand in the order of `tie_less`,
  // which is called for those alone. `name_of` gives the name added as
  // key i again: a name whose kept part does not decide is looked at
  // whole. Both may be called from several threads at once.
  std::vector<std::uint32_t> Order(
      const std::function<std::string_view(std::uint32_t)>& name_of,
      const std::function<bool(std::uint32_t, std::uint32_t)>& tie_less,
      unsigned threads = 1) const;

 private:
#ifdef _WIN32
  // The names as the list view compares them, in UTF-16, each ended by a zero.
  std::wstring keys_;
  std::vector<std::size_t> starts_;
#else
  // The beginning of each name's strxfrm transformation, in slots of
  // kSlot bytes ended by a zero: compared as strcmp compares them. Most
  // names of a folder differ within their first letters, which come first
  // in the transformation; the whole of it, some seven bytes a letter,
  // would be the largest part of a long list's memory. One block keeps
  // neighbours in the cache while sorting. Twenty-three bytes hold the
  // first level of a dozen letters or so; names alike that far are told
  // apart by the rest of their transformations, looked at a piece at a
  // time and only while their run is put in order.
  static constexpr std::size_t kSlot = 24;
  std::string keys_;
  std::string c_name_, whole_;  // reused for each name added
  std::size_t count_ = 0;
#endif
};

}  // namespace text
