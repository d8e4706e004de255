// Line reading for eSKD files.
//
// The files come from Windows programs and are read the way a text-mode
// stream reads them there, with the translation done here:
//   - CR LF is delivered as LF; a CR not followed by LF is kept as it is;
//   - the first byte 0x1A (Ctrl-Z) ends the data: neither it nor anything
//     after it is ever delivered;
//   - a line is delivered without its LF, in pieces of at most the
//     buffer's size, however long the line is; an empty line is a line;
//     the last line needs no LF;
//   - every other byte, NUL included, is an ordinary byte of its line.
//
// The reader buffers an open file through os::ReadBuffer, or reads from
// memory. A failed read is reported with the system's error, never
// swallowed.
//
// Most callers read the first few lines of many small files, so the
// first read after a start asks for at most kFirstReadSize bytes; only a
// file that is read further gets reads that grow to the whole buffer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "os/os.h"
#include "os/read_buffer.h"

namespace eskd {

class LineReader {
 public:
  enum class Result { kLine, kEnd, kError };

  static constexpr std::size_t kDefaultBufferSize = 4096;
  static constexpr std::size_t kFirstReadSize = 4096;

  // Reads from a file that the caller keeps open; nothing until Reset
  // when `file` is null.
  explicit LineReader(const os::File* file, std::size_t buffer_size = kDefaultBufferSize);
  // Reads from bytes in memory; they must outlive the reader.
  explicit LineReader(std::string_view data);

  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Starts over on another file, keeping the buffer.
  void Reset(const os::File& file);

  // The next piece of a line: a line comes in one or more pieces of at
  // most the buffer's size, the last with `line_end` set, so that memory
  // never grows with the longest line. kEnd: no line begins here (the
  // data have ended). kError: a read failed; error() tells why, and every
  // later call fails the same way. The view is valid until the next read
  // or Reset.
  Result ReadPiece(std::string_view& piece, bool& line_end) {
    // Most lines lie whole in the buffer: take them here, inline.
    if (!in_line_ && buffer_.size() > 0 && error_.ok() && !skip_line_) {
      const char* begin = buffer_.begin();
      if (const void* lf = std::memchr(begin, '\n', buffer_.size())) {
        std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        buffer_.Take(n + 1);
        piece = std::string_view(begin, (n > 0 && begin[n - 1] == '\r') ? n - 1 : n);
        line_end = true;
        return Result::kLine;
      }
    }
    return ReadPieceSlowly(piece, line_end);
  }

  // Whole lines as they lie in the buffer, each ended by CR LF, from the
  // next line on: the bytes a copy that ends every line in CR LF writes
  // for them, with nothing to translate. Empty when the next line is not
  // whole in the buffer or ends otherwise (read it with ReadPiece), and at
  // the end of the data. False: a read failed (error() tells why). The
  // view is valid until the next read or Reset.
  bool TakeCrLfLines(std::string_view& run);

  // The first bytes of the next line, up to `n` of them (fewer when the
  // line is shorter), as a read would deliver them; nothing is consumed.
  // kEnd: there is no next line. `n` must be smaller than the buffer.
  // The view is valid until the next read, peek or Reset.
  Result PeekLine(std::size_t n, std::string_view& start);

  // Passes over the next line without delivering it. Nothing is read
  // until the next read or peek, so a caller that stops here never pays
  // for a long line it has already rejected by its first bytes.
  void SkipLine() { skip_line_ = true; }

  // The failed read after kError (the system's code and the file's
  // path), else no error.
  const os::Error& error() const { return error_; }

 private:
  // ReadPiece for a piece that ends at the buffer's end.
  Result ReadPieceSlowly(std::string_view& piece, bool& line_end);
  bool Fill();  // false at the end of the data or on error (error_)
  // Reads on until `want` bytes are buffered or the data end; false on
  // error (error_).
  bool Buffer(std::size_t want);
  // Carries out a SkipLine; false on error.
  bool Skip();
  // Ends the data at the first 0x1A among the buffered bytes from `from`
  // on, if there is one; true when it did.
  bool CutAtCtrlZ(std::size_t from);

  os::ReadBuffer buffer_;
  bool skip_line_ = false;  // the next line is to be passed over
  bool in_line_ = false;    // ReadPiece delivered part of a line
  os::Error error_;         // the failed read; every later call fails so
};

}  // namespace eskd
