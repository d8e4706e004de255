// Whole lines from a line reader, joined from the pieces it delivers.
#pragma once

#include <string>
#include <string_view>

#include "eskd/line_reader.h"

namespace fuzz {

// Empties `line` and fills it with the next line; the reader's result.
inline eskd::LineReader::Result NextLine(eskd::LineReader& reader, std::string& line) {
  line.clear();
  std::string_view piece;
  bool line_end = false;
  for (;;) {
    eskd::LineReader::Result r = reader.ReadPiece(piece, line_end);
    if (r != eskd::LineReader::Result::kLine) return r;
    line.append(piece);
    if (line_end) return r;
  }
}

}  // namespace fuzz
