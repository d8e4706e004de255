// Recognising an eSKD upload file by its first lines, and the summary the
// file list shows of it.
//
// Nothing is parsed as XML: every decision is a byte-wise, case-sensitive
// test on whole lines, made as the lines are read from the start.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "eskd/line_reader.h"
#include "os/os.h"

namespace eskd {

// The only period the list shows.
inline constexpr std::string_view kWantedPeriod = "201412";

struct FileSummary {
  bool recognised = false;  // no header test rejected the file
  int version = 6;          // 3 when the third line names "3.0", else 6
  std::string org_number;   // at most 11 bytes
  std::string period;       // at most 6 bytes; only ever the wanted period
                            // once both values were found

  bool Listable() const { return recognised && !org_number.empty() && !period.empty(); }
};

// The header's version test, for the list and the adaptation alike, over
// a line that arrives in pieces, in constant memory: a line that names
// "eSKDUpload" and "Version" names the versions "3.0" and "6.0" it
// contains; any other line names none.
inline constexpr unsigned kNamesVersion3 = 1;
inline constexpr unsigned kNamesVersion6 = 2;
class VersionScan {
 public:
  void Feed(std::string_view piece);
  unsigned VersionsNamed() const;

 private:
  static constexpr std::size_t kCarry = 9;  // the longest word's length - 1
  bool found_[4] = {};
  char carry_[kCarry] = {};
  std::size_t carry_size_ = 0;
};

// Reads as few lines as the rules need: three at most for a file that is
// not an eSKD upload, and for one that is, up to the line at which both
// the organisation number and the period are known or the number fails
// the filter. `filter` is already trimmed. A read that fails gives its
// Error (the system's code and the file's path).
os::Result<FileSummary> ReadFileSummary(LineReader& reader, std::string_view filter,
                                        std::string_view wanted_period);

}  // namespace eskd
