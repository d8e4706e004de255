#include "eskd/summary.h"

namespace eskd {

namespace {

bool Contains(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

// Up to `count` bytes right after the first `tag` in `line`; the caller
// knows the tag is there.
std::string After(std::string_view line, std::string_view tag, std::size_t count) {
  std::size_t at = line.find(tag) + tag.size();
  return std::string(line.substr(at, count));
}

}  // namespace

bool IsVersionLine(std::string_view line) {
  return Contains(line, "eSKDUpload") && Contains(line, "Version") &&
         (Contains(line, "3.0") || Contains(line, "6.0"));
}

std::optional<FileSummary> ReadFileSummary(LineReader& reader,
                                           std::string_view filter,
                                           std::string_view wanted_period) {
  using R = LineReader::Result;
  FileSummary summary;
  std::string line;

  // The header: a missing line is passed over without a test.
  R r = reader.ReadLine(line);
  if (r == R::kError) return std::nullopt;
  if (r == R::kLine && std::string_view(line).substr(0, 5) != "<?xml") return summary;

  for (int i = 0; i < 2; ++i) {
    r = reader.ReadLine(line);
    if (r == R::kError) return std::nullopt;
    if (r == R::kLine && !IsVersionLine(line)) return summary;
  }
  // After a missing third line `line` is empty, which reads as version 6.
  summary.nVersion = Contains(line, "3.0") ? 3 : 6;
  summary.bRecognised = true;

  // The body. The order of the branches matters: a line with "<OrgNr>" is
  // not looked at further, and neither is a line with "<Moms>".
  bool moms_seen = false;
  for (;;) {
    r = reader.ReadLine(line);
    if (r == R::kError) return std::nullopt;
    if (r == R::kEnd) break;

    if (Contains(line, "<OrgNr>")) {
      summary.strOrgNr = After(line, "<OrgNr>", 11);
      if (!filter.empty() &&
          std::string_view(summary.strOrgNr).substr(0, filter.size()) != filter) {
        summary.strOrgNr.clear();
        break;
      }
    } else if (Contains(line, "<Moms>")) {
      moms_seen = true;
    } else if (moms_seen && Contains(line, "<Period>")) {
      summary.strPeriod = After(line, "<Period>", 6);
    }

    if (!summary.strOrgNr.empty() && !summary.strPeriod.empty()) {
      if (summary.strPeriod != wanted_period) summary.strPeriod.clear();
      break;
    }
  }
  return summary;
}

}  // namespace eskd
