// The lines of a settings file (a registry file, a profile), read in
// memory that does not grow with the file: the readers only need the
// lines they look for, and every line they can use is short.
#pragma once

#include <cstddef>
#include <string_view>

#include "os/os.h"
#include "os/read_buffer.h"

namespace config {

class SettingsLines {
 public:
  // A line longer than this is passed over whole: no key, section or
  // value the readers look for can be that long.
  static constexpr std::size_t kMaxLine = 64 * 1024;

  // Lines of bytes in memory, which must outlive the reader.
  explicit SettingsLines(std::string_view text);
  // Lines of an open file, which must outlive the reader.
  explicit SettingsLines(const os::File& file);

  // The next line without its LF; false at the end or when a read
  // failed. The view is valid until the next call.
  bool Next(std::string_view& line);

  // The failed read, after Next returned false; else no error.
  const os::Error& error() const { return error_; }

 private:
  // Every read fills what the buffer has room for: a settings file is
  // read to the line looked for, not its first lines alone.
  os::ReadBuffer buffer_;
  os::Error error_;  // the failed read; every later call fails so
};

}  // namespace config
