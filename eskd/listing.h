// The rows of the file list: which files of a folder are shown, in which
// order, and with what in each cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eskd {

inline constexpr std::string_view kStatusOk = "OK";
inline constexpr std::string_view kStatusFel = "FEL";

// One row of the list; every cell is bytes as they stand on disk.
struct FileRow {
  std::string name;    // file name without the folder
  std::string orgNr;   // organisation number, at most 11 bytes
  std::string period;  // always the wanted period
  std::string status;  // "OK" (version 6.0) or "FEL" (version 3.0)

  friend bool operator==(const FileRow&, const FileRow&) = default;
};

// The filter as typed, without leading and trailing white space (bytes
// 0x09 to 0x0D and 0x20; bytes from 0x80 up never count as white space).
std::string_view TrimFilter(std::string_view text);

// Whether `name` is a candidate by its name: it ends in ".xml" in any case.
bool HasXmlExtension(std::string_view name);

// The list order: ascending by name with ASCII letters compared without
// regard to case, ties broken byte by byte. Everyone who orders rows uses it.
bool RowNameLess(std::string_view a, std::string_view b);

// Joins a folder and a name with one "/" unless the folder ends in one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The rows for `folder` under the typed filter, in list order. Regular
// files (or links to them) named "*.xml" are read; a file that cannot be
// opened or read, or is no listable eSKD upload of the wanted period
// under the filter, gets no row. A missing or unreadable folder gives no
// rows. Nothing is written.
std::vector<FileRow> ListFolder(const std::string& folder, std::string_view filter_text);

}  // namespace eskd
