#include "eskd/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace eskd {

namespace {
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kSmallestBuffer = 64;

// Where the first LF without a CR before it stands in [p, p + n), n when
// there is none; the byte before p counts as no CR. Sixteen bytes at a
// time: a copy of a large file looks at every byte once here.
std::size_t FirstBareLf(const char* p, std::size_t n) {
  std::size_t i = 0;
  bool cr_before = false;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)));
    const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cr)));
    // Bit k: byte k is an LF whose byte before it is no CR.
    const unsigned bare = lfs & ~((crs << 1) | (cr_before ? 1u : 0u));
    if (bare != 0) return i + static_cast<std::size_t>(std::countr_zero(bare));
    cr_before = (crs & 0x8000u) != 0;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' && !cr_before) return i;
    cr_before = p[i] == '\r';
  }
  return n;
}

// Where the line after the last LF in [p, p + n) begins; 0 when there is
// no LF.
std::size_t AfterLastLf(const char* p, std::size_t n) {
  while (n > 0 && p[n - 1] != '\n') --n;
  return n;
}

}  // namespace

LineReader::LineReader(const os::File* file, std::size_t buffer_size)
    : buffer_(file, std::max(buffer_size, kSmallestBuffer), kFirstReadSize) {}

LineReader::LineReader(std::string_view data) : buffer_(data) {
  // 0x1A ends the data; cut it off once, here.
  CutAtCtrlZ(0);
}

bool LineReader::CutAtCtrlZ(std::size_t from) {
  const char* begin = buffer_.begin();
  const void* z = std::memchr(begin + from, kCtrlZ, buffer_.size() - from);
  if (!z) return false;
  buffer_.EndAt(static_cast<std::size_t>(static_cast<const char*>(z) - begin));
  return true;
}

void LineReader::Reset(const os::File& file) {
  buffer_.Reset(file);
  skip_line_ = false;
  in_line_ = false;
  if (!error_.ok()) error_ = os::Error();  // seldom: a read of the file before failed
}

bool LineReader::Fill() {
  os::Result<bool> filled = buffer_.Refill();
  if (!filled) {
    error_ = filled.error();
    return false;
  }
  if (!*filled) return false;
  // One search per read for 0x1A costs less than one per line.
  return !CutAtCtrlZ(0) || buffer_.size() > 0;
}

bool LineReader::Buffer(std::size_t want) {
  if (buffer_.in_memory()) return true;  // memory holds all there is
  while (buffer_.size() < want) {
    const std::size_t had = buffer_.size();
    os::Result<bool> more = buffer_.ReadMore();
    if (!more) {
      error_ = more.error();
      return false;
    }
    if (!*more) break;  // the end, or a full buffer
    CutAtCtrlZ(had);
  }
  return true;
}

bool LineReader::Skip() {
  if (!skip_line_) return true;
  skip_line_ = false;
  for (;;) {
    if (buffer_.size() == 0 && !Fill()) return error_.ok();
    const char* begin = buffer_.begin();
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', buffer_.size()));
    if (lf) {
      buffer_.Take(static_cast<std::size_t>(lf - begin) + 1);
      return true;
    }
    buffer_.Take(buffer_.size());
  }
}

bool LineReader::TakeCrLfLines(std::string_view& run) {
  run = {};
  if (!error_.ok() || (skip_line_ && !Skip())) return false;
  if (in_line_) return true;
  if (buffer_.size() == 0 && !Fill()) return error_.ok();
  const char* begin = buffer_.begin();
  const std::size_t whole = AfterLastLf(begin, buffer_.size());
  // Up to the line of the first LF that has no CR before it.
  const std::size_t bare = FirstBareLf(begin, whole);
  const std::size_t n = bare == whole ? whole : AfterLastLf(begin, bare);
  buffer_.Take(n);
  run = std::string_view(begin, n);
  return true;
}

LineReader::Result LineReader::PeekLine(std::size_t n, std::string_view& start) {
  start = {};
  if (!error_.ok() || (skip_line_ && !Skip())) return Result::kError;
  // One byte more than asked: a CR at the end is no part of the line if
  // an LF follows it.
  if (!Buffer(n + 1)) return Result::kError;
  const char* begin = buffer_.begin();
  const std::size_t available = buffer_.size();
  if (available == 0) return Result::kEnd;
  std::size_t k = 0;
  while (k < n && k < available) {
    char c = begin[k];
    if (c == '\n') break;
    if (c == '\r' && k + 1 < available && begin[k + 1] == '\n') break;
    ++k;
  }
  start = std::string_view(begin, k);
  return Result::kLine;
}

LineReader::Result LineReader::ReadPieceSlowly(std::string_view& piece, bool& line_end) {
  piece = {};
  line_end = false;
  if (!error_.ok() || (skip_line_ && !Skip())) return Result::kError;
  // Two bytes at least, where the data have them: a CR at the buffer's
  // end is a line end only when an LF follows, so it waits in the buffer
  // until the next byte is known.
  if (!Buffer(2)) return Result::kError;
  const char* begin = buffer_.begin();
  const std::size_t available = buffer_.size();
  if (available == 0) {
    if (!in_line_) return Result::kEnd;
    // The data ended right after a piece: that was the line's last.
    in_line_ = false;
    line_end = true;
    return Result::kLine;
  }
  const char* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
  if (lf) {
    std::size_t n = static_cast<std::size_t>(lf - begin);
    buffer_.Take(n + 1);
    piece = std::string_view(begin, (n > 0 && lf[-1] == '\r') ? n - 1 : n);
    in_line_ = false;
    line_end = true;
    return Result::kLine;
  }
  std::size_t n = available;
  if (buffer_.at_end()) {
    // The last line needs no LF; a CR before the end stays in it.
    in_line_ = false;
    line_end = true;
  } else {
    if (begin[n - 1] == '\r') --n;  // at least one byte remains before it
    in_line_ = true;
  }
  buffer_.Take(n);
  piece = std::string_view(begin, n);
  return Result::kLine;
}

}  // namespace eskd
