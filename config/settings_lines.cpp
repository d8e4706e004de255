#include "config/settings_lines.h"

#include <cstring>

namespace config {

SettingsLines::SettingsLines(std::string_view text)
    : data_(text.data()), len_(text.size()), at_end_(true) {}

SettingsLines::SettingsLines(const os::File& file) : file_(&file), buffer_(new char[kMaxLine]) {
  data_ = buffer_.get();
}

// Moves what is left to the front and reads on; false when nothing new
// came.
bool SettingsLines::Fill() {
  if (at_end_ || !error_.ok()) return false;
  std::memmove(buffer_.get(), data_ + pos_, len_ - pos_);
  len_ -= pos_;
  pos_ = 0;
  if (len_ == kMaxLine) return false;
  os::Result<std::size_t> got = file_->Read(buffer_.get() + len_, kMaxLine - len_);
  if (!got) {
    error_ = got.error();
    return false;
  }
  const std::size_t n = *got;
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  len_ += n;
  return true;
}

bool SettingsLines::Next(std::string_view& line) {
  bool skipping = false;  // within a line too long to keep
  for (;;) {
    const char* begin = data_ + pos_;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', len_ - pos_));
    if (!lf && Fill()) continue;
    if (!error_.ok()) return false;
    if (!lf && !at_end_) {
      // The buffer is full of one line: pass over it to its end.
      skipping = true;
      pos_ = len_;
      continue;
    }
    if (!lf && pos_ == len_) return false;
    // The last line needs no LF.
    const std::size_t end = lf ? static_cast<std::size_t>(lf - data_) : len_;
    line = std::string_view(begin, end - pos_);
    pos_ = lf ? end + 1 : end;
    if (skipping || line.size() >= kMaxLine) {
      skipping = false;
      continue;
    }
    return true;
  }
}

}  // namespace config
