// Bytes of an open file, or of memory, through one buffer: what the
// readers of lines above this layer share (eskd/line_reader.h,
// config/settings_lines.h). The buffer is filled by reads of the file,
// from a small first read (most readers need a file's first lines only)
// doubling up to its size; it keeps the bytes not yet taken when it reads
// on, and remembers the end of the data and the first failed read, after
// which it reads no more: each later read gives that failure again. A
// failure comes out of the read that meets it, so a reader never asks the
// buffer afterwards what went wrong. What a line is, each reader says.
//
// Threads: a ReadBuffer belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "os/os.h"

namespace os {

class ReadBuffer {
 public:
  // Bytes in memory, all there is; they must outlive the buffer.
  explicit ReadBuffer(std::string_view data);
  // A file the caller keeps open (nothing until Reset when null), read in
  // pieces of `first_read` bytes at first and up to `capacity` later.
  ReadBuffer(const File* file, std::size_t capacity, std::size_t first_read);

  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  // Starts over on another file, keeping the storage.
  void Reset(const File& file);

  // The bytes buffered and not yet taken.
  const char* begin() const { return data_ + pos_; }
  std::size_t size() const { return len_ - pos_; }
  // Takes `n` of them (no more than size()).
  void Take(std::size_t n) { pos_ += n; }

  // Drops what is buffered and reads anew: true when bytes came, false
  // when the data ended, or the failed read (the system's code and the
  // file's path).
  Result<bool> Refill();
  // Reads on after what is buffered, which moves to the front first: true
  // when bytes came, false when the data ended or the buffer is full, or
  // the failed read.
  Result<bool> ReadMore();
  // Ends the data `n` bytes past begin(): nothing after them is ever
  // delivered, and nothing more is read.
  void EndAt(std::size_t n);

  bool in_memory() const { return !storage_; }
  bool at_end() const { return at_end_; }

 private:
  const File* file_ = nullptr;
  std::unique_ptr<char[]> storage_;
  std::size_t capacity_ = 0;
  std::size_t first_read_ = 0;
  std::size_t read_size_ = 0;   // what the next read asks for
  const char* data_ = nullptr;  // buffered bytes: [pos_, len_)
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool at_end_ = false;  // no more bytes will come from the source
  Error error_;          // the failed read, given again by every later one
};

}  // namespace os
