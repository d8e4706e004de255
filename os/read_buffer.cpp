#include "os/read_buffer.h"

#include <algorithm>
#include <cstring>

namespace os {

ReadBuffer::ReadBuffer(std::string_view data)
    : data_(data.data()), len_(data.size()), at_end_(true) {}

ReadBuffer::ReadBuffer(const File* file, std::size_t capacity, std::size_t first_read)
    : file_(file),
      storage_(new char[capacity]),
      capacity_(capacity),
      first_read_(std::min(first_read, capacity)),
      read_size_(first_read_) {
  data_ = storage_.get();
}

void ReadBuffer::Reset(const File& file) {
  file_ = &file;
  data_ = storage_.get();
  read_size_ = first_read_;
  pos_ = len_ = 0;
  at_end_ = false;
  if (!error_.ok()) error_ = Error();  // seldom: a read of the file before failed
}

Result<bool> ReadBuffer::Refill() {
  if (!error_.ok()) return error_;
  if (at_end_) return false;
  pos_ = len_ = 0;
  return ReadMore();
}

Result<bool> ReadBuffer::ReadMore() {
  if (!error_.ok()) return error_;
  if (at_end_) return false;
  if (!file_ || !storage_) {
    at_end_ = true;
    return false;
  }
  if (pos_ > 0) {
    std::memmove(storage_.get(), data_ + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  if (len_ == capacity_) return false;
  Result<std::size_t> got =
      file_->Read(storage_.get() + len_, std::min(read_size_, capacity_ - len_));
  if (!got) {
    error_ = got.error();
    return error_;
  }
  if (*got == 0) {
    at_end_ = true;
    return false;
  }
  len_ += *got;
  // A file read this far is read on: fewer, larger reads.
  read_size_ = std::min(capacity_, read_size_ * 2);
  return true;
}

void ReadBuffer::EndAt(std::size_t n) {
  len_ = pos_ + n;
  at_end_ = true;
}

}  // namespace os
