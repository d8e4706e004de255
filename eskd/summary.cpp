#include "eskd/summary.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace eskd {

namespace {

// What a line fed in pieces ends with: the last bytes, kept so that a
// word split between two pieces is still found.
template <std::size_t N>
void KeepTail(char (&carry)[N], std::size_t& size, std::string_view piece) {
  if (piece.empty()) return;  // an empty piece may have no data at all
  if (piece.size() >= N) {
    std::memcpy(carry, piece.data() + piece.size() - N, N);
    size = N;
    return;
  }
  std::size_t keep = std::min(size, N - piece.size());
  std::memmove(carry, carry + size - keep, keep);
  std::memcpy(carry + keep, piece.data(), piece.size());
  size = keep + piece.size();
}

// Where `word` first starts in the carried bytes followed by the piece,
// for a start within the carried bytes; npos when it does not.
std::size_t FindAcross(std::string_view carry, std::string_view piece, std::string_view word) {
  if (carry.empty()) return std::string_view::npos;
  char joined[32];
  std::size_t n = carry.size() + std::min(piece.size(), word.size() - 1);
  std::memcpy(joined, carry.data(), carry.size());
  // An empty piece may have no data at all.
  if (n > carry.size()) std::memcpy(joined + carry.size(), piece.data(), n - carry.size());
  std::size_t at = std::string_view(joined, n).find(word);
  return at < carry.size() ? at : std::string_view::npos;
}

// Where the body tags first stand in a line (npos: not there). All three
// begin with "<", so one pass over the "<" of the line finds them all.
struct BodyTags {
  std::size_t orgnr = std::string_view::npos;   // just after "<OrgNr>"
  std::size_t period = std::string_view::npos;  // just after "<Period>"
  bool moms = false;
};

bool TagAt(std::string_view line, std::size_t at, std::string_view tag) {
  return line.size() - at >= tag.size() &&
         std::memcmp(line.data() + at, tag.data(), tag.size()) == 0;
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

// The body tags of a line fed in pieces: the first "<OrgNr>" and
// "<Period>" with the bytes after each, and whether "<Moms>" occurs.
class BodyScan {
 public:
  static constexpr std::size_t kOrgNrSize = 11, kPeriodSize = 6;

  void Feed(std::string_view piece) {
    orgnr_.Continue(piece);
    period_.Continue(piece);
    // A line with "<OrgNr>" is not looked at further.
    if (orgnr_.found) return;
    const std::string_view carry(carry_, carry_size_);
    if (std::size_t at = FindAcross(carry, piece, kOrgNr); at != std::string_view::npos) {
      orgnr_.Start(piece, at + kOrgNr.size() - carry.size(), kOrgNrSize);
      return;
    }
    if (!moms_ && FindAcross(carry, piece, kMoms) != std::string_view::npos) moms_ = true;
    if (!period_.found) {
      if (std::size_t at = FindAcross(carry, piece, kPeriod); at != std::string_view::npos) {
        period_.Start(piece, at + kPeriod.size() - carry.size(), kPeriodSize);
      }
    }
    BodyTags tags = FindBodyTags(piece);
    if (tags.orgnr != std::string_view::npos) {
      orgnr_.Start(piece, tags.orgnr, kOrgNrSize);
      return;
    }
    moms_ = moms_ || tags.moms;
    if (!period_.found && tags.period != std::string_view::npos) {
      period_.Start(piece, tags.period, kPeriodSize);
    }
    KeepTail(carry_, carry_size_, piece);
  }

  bool has_orgnr() const { return orgnr_.found; }
  bool has_moms() const { return moms_; }
  bool has_period() const { return period_.found; }
  std::string& orgnr() { return orgnr_.value; }
  std::string& period() { return period_.value; }

 private:
  static constexpr std::string_view kOrgNr = "<OrgNr>", kMoms = "<Moms>", kPeriod = "<Period>";

  // A tag's first place and up to `want` bytes after it, which may run on
  // into the next pieces.
  struct Capture {
    bool found = false;
    std::size_t want = 0;
    std::string value;

    void Start(std::string_view piece, std::size_t from, std::size_t size) {
      found = true;
      want = size;
      value.assign(piece.substr(std::min(from, piece.size()), size));
    }
    void Continue(std::string_view piece) {
      if (found && value.size() < want) {
        value.append(piece.substr(0, want - value.size()));
      }
    }
  };

  Capture orgnr_, period_;
  bool moms_ = false;
  char carry_[7] = {};  // the longest tag's length - 1
  std::size_t carry_size_ = 0;
};

}  // namespace

namespace {
constexpr std::string_view kVersionWords[4] = {"eSKDUpload", "Version", "3.0", "6.0"};
}

void VersionScan::Feed(std::string_view piece) {
  const std::string_view carry(carry_, carry_size_);
  for (std::size_t i = 0; i < 4; ++i) {
    if (found_[i]) continue;
    found_[i] = FindAcross(carry, piece, kVersionWords[i]) != std::string_view::npos ||
                piece.find(kVersionWords[i]) != std::string_view::npos;
  }
  KeepTail(carry_, carry_size_, piece);
}

unsigned VersionScan::VersionsNamed() const {
  if (!found_[0] || !found_[1]) return 0;
  return (found_[2] ? kNamesVersion3 : 0) | (found_[3] ? kNamesVersion6 : 0);
}

os::Result<FileSummary> ReadFileSummary(LineReader& reader, std::string_view filter,
                                        std::string_view wanted_period) {
  using R = LineReader::Result;
  FileSummary summary;

  // The header: a missing line is passed over without a test. The first
  // line is judged by its first five bytes alone, so a long line that is
  // no XML declaration is never read whole.
  std::string_view start;
  R r = reader.PeekLine(5, start);
  if (r == R::kError) return reader.error();
  if (r == R::kLine) {
    reader.SkipLine();
    if (start != "<?xml") return summary;
  }

  // Lines 2 and 3, each read in pieces: memory stays the same however
  // long a line is. A missing third line reads as version 6.
  std::string_view piece;
  bool line_end = false;
  unsigned third = 0;
  for (int i = 0; i < 2; ++i) {
    VersionScan scan;
    third = 0;
    r = reader.ReadPiece(piece, line_end);
    if (r == R::kError) return reader.error();
    if (r == R::kEnd) break;
    for (;;) {
      scan.Feed(piece);
      if (line_end) break;
      if (reader.ReadPiece(piece, line_end) == R::kError) return reader.error();
    }
    if (scan.VersionsNamed() == 0) return summary;
    third = scan.VersionsNamed();
  }
  summary.version = (third & kNamesVersion3) ? 3 : 6;
  summary.recognised = true;

  // The body. The order of the branches matters: a line with "<OrgNr>" is
  // not looked at further, and neither is a line with "<Moms>".
  bool moms_seen = false;
  for (;;) {
    r = reader.ReadPiece(piece, line_end);
    if (r == R::kError) return reader.error();
    if (r == R::kEnd) break;
    BodyScan tags;
    for (;;) {
      tags.Feed(piece);
      if (line_end) break;
      if (reader.ReadPiece(piece, line_end) == R::kError) return reader.error();
    }

    if (tags.has_orgnr()) {
      summary.org_number = std::move(tags.orgnr());
      if (!filter.empty() &&
          std::string_view(summary.org_number).substr(0, filter.size()) != filter) {
        summary.org_number.clear();
        break;
      }
    } else if (tags.has_moms()) {
      moms_seen = true;
    } else if (moms_seen && tags.has_period()) {
      summary.period = std::move(tags.period());
    }

    if (!summary.org_number.empty() && !summary.period.empty()) {
      if (summary.period != wanted_period) summary.period.clear();
      break;
    }
  }
  return summary;
}

}  // namespace eskd
