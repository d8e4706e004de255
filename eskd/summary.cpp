#include "eskd/summary.h"

#include <cstring>

namespace eskd {

namespace {

bool Contains(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

// Up to `count` bytes from `at`, fewer when the line ends sooner.
std::string Take(std::string_view line, std::size_t at, std::size_t count) {
  return std::string(line.substr(at, count));
}

// Where the body tags first stand in a line (npos: not there). All three
// begin with "<", so one pass over the "<" of the line finds them all.
struct BodyTags {
  std::size_t orgnr = std::string_view::npos;   // just after "<OrgNr>"
  std::size_t period = std::string_view::npos;  // just after "<Period>"
  bool moms = false;
};

bool TagAt(std::string_view line, std::size_t at, std::string_view tag) {
  return line.size() - at >= tag.size() && std::memcmp(line.data() + at, tag.data(), tag.size()) == 0;
}

BodyTags FindBodyTags(std::string_view line) {
  static constexpr std::string_view kOrgNr = "<OrgNr>", kMoms = "<Moms>", kPeriod = "<Period>";
  BodyTags tags;
  const char* data = line.data();
  std::size_t at = 0;
  while (at < line.size()) {
    const void* lt = std::memchr(data + at, '<', line.size() - at);
    if (!lt) break;
    at = static_cast<std::size_t>(static_cast<const char*>(lt) - data);
    if (TagAt(line, at, kOrgNr)) {
      // A line with "<OrgNr>" is not looked at further.
      tags.orgnr = at + kOrgNr.size();
      return tags;
    }
    if (!tags.moms && TagAt(line, at, kMoms)) tags.moms = true;
    if (tags.period == std::string_view::npos && TagAt(line, at, kPeriod)) {
      tags.period = at + kPeriod.size();
    }
    ++at;
  }
  return tags;
}

}  // namespace

unsigned VersionsNamed(std::string_view line) {
  if (!Contains(line, "eSKDUpload") || !Contains(line, "Version")) return 0;
  return (Contains(line, "3.0") ? kNamesVersion3 : 0) | (Contains(line, "6.0") ? kNamesVersion6 : 0);
}

std::optional<FileSummary> ReadFileSummary(LineReader& reader,
                                           std::string_view filter,
                                           std::string_view wanted_period) {
  using R = LineReader::Result;
  FileSummary summary;
  std::string_view line;

  // The header: a missing line is passed over without a test. The first
  // line is judged by its first five bytes alone, so a long line that is
  // no XML declaration is never read whole.
  std::string_view start;
  R r = reader.PeekLine(5, start);
  if (r == R::kError) return std::nullopt;
  if (r == R::kLine) {
    reader.SkipLine();
    if (start != "<?xml") return summary;
  }

  for (int i = 0; i < 2; ++i) {
    r = reader.ReadLineView(line);
    if (r == R::kError) return std::nullopt;
    if (r == R::kLine && !IsVersionLine(line)) return summary;
  }
  // After a missing third line `line` is empty, which reads as version 6.
  summary.nVersion = (VersionsNamed(line) & kNamesVersion3) ? 3 : 6;
  summary.bRecognised = true;

  // The body. The order of the branches matters: a line with "<OrgNr>" is
  // not looked at further, and neither is a line with "<Moms>".
  bool moms_seen = false;
  for (;;) {
    r = reader.ReadLineView(line);
    if (r == R::kError) return std::nullopt;
    if (r == R::kEnd) break;

    BodyTags tags = FindBodyTags(line);
    if (tags.orgnr != std::string_view::npos) {
      summary.strOrgNr = Take(line, tags.orgnr, 11);
      if (!filter.empty() &&
          std::string_view(summary.strOrgNr).substr(0, filter.size()) != filter) {
        summary.strOrgNr.clear();
        break;
      }
    } else if (tags.moms) {
      moms_seen = true;
    } else if (moms_seen && tags.period != std::string_view::npos) {
      summary.strPeriod = Take(line, tags.period, 6);
    }

    if (!summary.strOrgNr.empty() && !summary.strPeriod.empty()) {
      if (summary.strPeriod != wanted_period) summary.strPeriod.clear();
      break;
    }
  }
  return summary;
}

}  // namespace eskd
