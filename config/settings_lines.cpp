#include "config/settings_lines.h"

#include <cstring>

namespace config {

SettingsLines::SettingsLines(std::string_view text) : buffer_(text) {}

SettingsLines::SettingsLines(const os::File& file) : buffer_(&file, kMaxLine, kMaxLine) {}

bool SettingsLines::Next(std::string_view& line) {
  if (!error_.ok()) return false;
  bool skipping = false;  // within a line too long to keep
  for (;;) {
    const char* begin = buffer_.begin();
    const std::size_t available = buffer_.size();
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
    if (!lf) {
      os::Result<bool> more = buffer_.ReadMore();
      if (!more) {
        error_ = more.error();
        return false;
      }
      if (*more) continue;
    }
    if (!lf && !buffer_.at_end()) {
      // The buffer is full of one line: pass over it to its end.
      skipping = true;
      buffer_.Take(available);
      continue;
    }
    if (!lf && available == 0) return false;
    // The last line needs no LF.
    const std::size_t n = lf ? static_cast<std::size_t>(lf - begin) : available;
    line = std::string_view(begin, n);
    buffer_.Take(lf ? n + 1 : n);
    if (skipping || line.size() >= kMaxLine) {
      skipping = false;
      continue;
    }
    return true;
  }
}

}  // namespace config
