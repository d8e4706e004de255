// The rows of the file list: which files of a folder are shown, in which
// order, and with what in each cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "eskd/texts.h"
#include "os/cancel.h"
#include "os/os.h"

namespace eskd {

// One row of the list; every cell is bytes as they stand on disk.
struct FileRow {
  std::string name;        // file name without the folder
  std::string org_number;  // organisation number, at most 11 bytes
  std::string period;      // always the wanted period
  std::string status;      // "OK" (version 6.0) or "FEL" (version 3.0)

  friend bool operator==(const FileRow&, const FileRow&) = default;
};

// The filter field takes at most this many characters, and so does the
// command line's --orgnr.
inline constexpr std::size_t kFilterMaxChars = 11;

// The filter as typed, without leading and trailing white space (bytes
// 0x09 to 0x0D and 0x20; bytes from 0x80 up never count as white space).
std::string_view TrimFilter(std::string_view text);

// Whether `name` is a candidate by its name: it ends in ".xml" in any case.
bool HasXmlExtension(std::string_view name);

// What a listing could not do, for callers that report it.
struct ListProblems {
  os::Error folder;  // the folder could not be opened or read to its end
  struct Unreadable {
    std::string name;
    os::Error error;
  };
  std::vector<Unreadable> files;  // "*.xml" files that could not be read
};

// Set from any thread to stop a listing in progress: the listing then ends
// at the next call its threads make to the system and returns no rows; a
// call one of them waits in is cancelled where the system can (on Windows,
// CancelSynchronousIo: os/cancel.h).
//
// Threads: Cancel and cancelled may be called from any thread at any time,
// and nothing else is guarded by the flag: it carries no data to the
// listing's threads, only the request to stop. Once set it stays set; a
// new listing takes a new flag. The listing's threads work for the flag's
// canceller (os::CallCanceller::Worker) while they read. The flag must
// outlive the listing that reads it.
class CancelFlag {
 public:
  void Cancel() { calls_.Cancel(); }
  bool cancelled() const { return calls_.cancelled(); }
  // What the listing's threads register with.
  const os::CallCanceller& calls() const { return calls_; }

 private:
  os::CallCanceller calls_;
};

// The rows of an open folder under the typed filter, in list order
// (eskd/row_order.h).
// Regular files (or links to them) named "*.xml" are read; a file that
// cannot be opened or read, or is no listable eSKD upload of the wanted
// period under the filter, gets no row (and, when it could not be read,
// an entry in `problems`). Nothing is written. A listing cancelled through
// `cancel` returns no rows.
//
// Threads: one listing runs on the thread that calls ListFolder (which
// reads with threads of its own, all ended when it returns:
// eskd/file_pool.h); listings of different folders may run side by side.
std::vector<FileRow> ListFolder(os::Folder& folder, std::string_view filter_text,
                                ListProblems* problems = nullptr,
                                const CancelFlag* cancel = nullptr);

// The same for the folder at `path`; a missing or unreadable folder gives
// no rows.
std::vector<FileRow> ListFolder(const std::string& path, std::string_view filter_text,
                                ListProblems* problems = nullptr,
                                const CancelFlag* cancel = nullptr);

}  // namespace eskd
