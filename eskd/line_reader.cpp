#include "eskd/line_reader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace eskd {

namespace {
constexpr char kCtrlZ = 0x1A;
}

LineReader::LineReader(int fd, std::size_t buffer_size)
    : fd_(fd),
      storage_(new char[buffer_size < 64 ? 64 : buffer_size]),
      capacity_(buffer_size < 64 ? 64 : buffer_size) {
  data_ = storage_.get();
}

LineReader::LineReader(std::string_view data)
    : data_(data.data()), len_(data.size()), at_end_(true) {
  // 0x1A ends the data; cut it off once, here.
  if (const void* z = std::memchr(data.data(), kCtrlZ, data.size())) {
    len_ = static_cast<const char*>(z) - data.data();
  }
}

void LineReader::Reset(int fd) {
  fd_ = fd;
  data_ = storage_.get();
  pos_ = len_ = 0;
  at_end_ = false;
  pending_cr_ = false;
  error_ = 0;
}

bool LineReader::Fill() {
  if (at_end_ || error_ != 0) return false;
  pos_ = len_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, storage_.get(), capacity_);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    len_ = static_cast<std::size_t>(n);
    if (const void* z = std::memchr(storage_.get(), kCtrlZ, len_)) {
      len_ = static_cast<const char*>(z) - storage_.get();
      at_end_ = true;
      if (len_ == 0) return false;
    }
    return true;
  }
}

LineReader::Result LineReader::ReadLine(std::string& line) {
  line.clear();
  if (error_ != 0) return Result::kError;
  bool took = false;
  for (;;) {
    if (pending_cr_) {
      // A CR ended the last buffer: it was a line end only if LF follows.
      if (pos_ == len_ && !Fill()) {
        if (error_ != 0) return Result::kError;
        pending_cr_ = false;
        line.push_back('\r');
        return Result::kLine;
      }
      pending_cr_ = false;
      if (data_[pos_] == '\n') {
        ++pos_;
        return Result::kLine;
      }
      line.push_back('\r');
      took = true;
    }
    if (pos_ == len_ && !Fill()) {
      if (error_ != 0) return Result::kError;
      return took ? Result::kLine : Result::kEnd;
    }
    const char* begin = data_ + pos_;
    const char* end = data_ + len_;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
    const char* stop = lf ? lf : end;
    std::size_t n = static_cast<std::size_t>(stop - begin);
    took = true;
    if (lf) {
      // CR LF reads as LF.
      line.append(begin, (n > 0 && stop[-1] == '\r') ? n - 1 : n);
      pos_ += n + 1;
      return Result::kLine;
    }
    if (n > 0 && stop[-1] == '\r') {
      line.append(begin, n - 1);
      pending_cr_ = true;
    } else {
      line.append(begin, n);
    }
    pos_ = len_;
  }
}

}  // namespace eskd
