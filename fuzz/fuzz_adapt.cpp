// The adaptation's line transformation over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "eskd/adapt.h"
#include "eskd/line_reader.h"
#include "fuzz/check.h"
#include "fuzz/lines.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  std::string copy;
  eskd::AdaptOutcome outcome = eskd::AdaptBytes(source, copy);
  Check(outcome == eskd::AdaptOutcome::kCopied || outcome == eskd::AdaptOutcome::kHeaderFailure);

  std::vector<std::string> lines;
  eskd::LineReader reader(source);
  std::string line;
  while (fuzz::NextLine(reader, line) == eskd::LineReader::Result::kLine) lines.push_back(line);

  if (outcome == eskd::AdaptOutcome::kHeaderFailure) {
    Check(copy.empty());
    return 0;
  }
  Check(lines.size() >= 3);
  // Every line of the copy ends in CR LF, and a line holds no LF, so the
  // first CR LF found is always a line's end.
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t end = copy.find("\r\n", at);
    Check(end != std::string::npos);
    std::string_view out(copy.data() + at, end - at);
    if (i == 1 || i == 2) {
      Check(out.size() == lines[i].size());
      Check(out.find('3') == std::string_view::npos);
      for (std::size_t k = 0; k < out.size(); ++k) {
        Check(out[k] == (lines[i][k] == '3' ? '6' : lines[i][k]));
      }
    } else {
      Check(out == lines[i]);
    }
    at = end + 2;
  }
  Check(at == copy.size());
  return 0;
}
