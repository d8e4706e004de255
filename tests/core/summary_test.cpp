/*
 * Checks eskd::ReadFileSummary against tables of small inputs held in memory. Summarise runs it on
 * a string and works out how many lines it consumed, so the cases pin down where the read stops as
 * well as what it returns. The header cases vary the first three lines, which decide recognition
 * and version; the body cases put a valid 3.0 header first and vary what follows. A separate POSIX
 * test makes the read itself fail.
 */
#include "eskd/summary.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#include <cerrno>
#include <ostream>
#include <string>

#include "tests/support/fixture.h"

namespace {

using eskd::FileSummary;
using eskd::LineReader;

constexpr const char* kV6 = "<eSKDUpload Version=\"6.0\">";
constexpr const char* kV3 = "<eSKDUpload Version=\"3.0\">";

// Reads a summary from bytes, counting the line reads it made.
struct Read {
  FileSummary summary;
  int lines_read = 0;
};

// The lines a reader has yet to deliver.
int LinesLeft(LineReader& reader) {
  int lines = 0;
  std::string_view piece;
  // Set by ReadPiece when a piece ends its line. Adding this flag, not one per piece, counts a
  // line delivered in several pieces only once.
  bool line_end = false;
  while (reader.ReadPiece(piece, line_end) == LineReader::Result::kLine) lines += line_end;
  return lines;
}

// A reader over memory that counts the lines handed out.
Read Summarise(const std::string& bytes, std::string_view filter = "",
               std::string_view period = "201412") {
  LineReader reader{std::string_view(bytes)};
  os::Result<FileSummary> s = eskd::ReadFileSummary(reader, filter, period);
  // ASSERT cannot be used in a function that returns a value, so a failed read is only recorded
  // here; the next line then takes a default summary instead of dereferencing an error.
  EXPECT_TRUE(s.ok()) << s.error().Text();
  Read r{s ? *s : FileSummary{}, 0};
  // Count what is left to know how far the summary read.
  LineReader all{std::string_view(bytes)};
  // The reader still stands where the summary stopped, so all lines minus those left gives the
  // lines taken. With a blank before the XML marker, three header lines and the three of kBody
  // make 6; 5 are left, so 1 was read.
  r.lines_read = LinesLeft(all) - LinesLeft(reader);
  return r;
}

std::string Lines(std::initializer_list<std::string> lines, const char* eol = "\r\n") {
  std::string s;
  for (const std::string& l : lines) s += l + eol;
  return s;
}

std::string Header(const char* line2, const char* line3) {
  return Lines({"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", line2, line3});
}

struct HeaderCase {
  // Also becomes the test's name through CaseName, so it must differ between cases: GoogleTest
  // refuses duplicate names.
  const char* what;
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.what; }
  std::string bytes;
  bool recognised;
  int version;
  // Header and body lines together; -1 leaves the count unchecked.
  int lines_read;
};

class HeaderTests : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTests, RecogniseAndVersion) {
  const HeaderCase& c = GetParam();
  Read r = Summarise(c.bytes);
  EXPECT_EQ(r.summary.recognised, c.recognised) << c.what;
  if (c.recognised) {
    EXPECT_EQ(r.summary.version, c.version) << c.what;
  }
  if (c.lines_read >= 0) {
    EXPECT_EQ(r.lines_read, c.lines_read) << c.what;
  }
}

// Follows headers that must be rejected. A scan that ran on into these lines after the rejection
// would show in the line count.
const std::string kBody = Lines({"<OrgNr>556677-8899</OrgNr>", "junk", "junk"});

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTests,
    ::testing::Values(
        HeaderCase{"version 6.0", Header(kV6, kV6), true, 6, 3},
        HeaderCase{"version 3.0", Header(kV3, kV3), true, 3, 3},
        HeaderCase{"first line exactly <?xml", Lines({"<?xml", kV6, kV3}), true, 3, 3},
        HeaderCase{"first line shorter than <?xml", Lines({"<?x", kV6, kV3}), false, 0, 1},
        HeaderCase{"blank before <?xml", Lines({" <?xml", kV6, kV6}) + kBody, false, 0, 1},
        HeaderCase{"tab before <?xml", Lines({"\t<?xml", kV6, kV6}), false, 0, 1},
        HeaderCase{"byte-order mark before <?xml", Lines({"\xEF\xBB\xBF<?xml", kV6, kV6}), false, 0,
                   1},
        HeaderCase{"<?XML in capitals", Lines({"<?XML", kV6, kV6}), false, 0, 1},
        HeaderCase{"version only in lower case",
                   Header("<eSKDUpload version=\"6.0\">", kV6) + kBody, false, 0, 2},
        HeaderCase{"eskdupload in lower case", Header(kV6, "<eskdupload Version=\"6.0\">") + kBody,
                   false, 0, 3},
        HeaderCase{"neither 3.0 nor 6.0", Header(kV6, "<eSKDUpload Version=\"5.0\">") + kBody,
                   false, 0, 3},
        HeaderCase{"markers in any order",
                   Header("6.0 Version eSKDUpload", "3.0Version!eSKDUpload"), true, 3, -1},
        HeaderCase{"line 2 says 6.0, line 3 says 3.0", Header(kV6, kV3), true, 3, -1},
        HeaderCase{"line 2 says 3.0, line 3 says 6.0", Header(kV3, kV6), true, 6, -1},
        HeaderCase{"line 3 names both", Header(kV6, "eSKDUpload Version=\"6.0\" 3.0"), true, 3, -1},
        HeaderCase{"3.0 inside a longer number", Header(kV6, "eSKDUpload Version=\"6.0\" id=13.05"),
                   true, 3, -1},
        HeaderCase{"empty file", "", true, 6, 0}, HeaderCase{"one line", "<?xml", true, 6, 1},
        HeaderCase{"two lines", Lines({"<?xml", kV3}), true, 6, 2},
        HeaderCase{"LF line ends", Lines({"<?xml", kV3, kV3}, "\n"), true, 3, 3},
        HeaderCase{"header line of 600 bytes",
                   Header(kV6, (std::string(300, 'x') + kV3 + std::string(300, 'y')).c_str()), true,
                   3, -1}),
    [](const auto& info) { return testing_fixture::CaseName(info.param.what); });

struct BodyCase {
  const char* what;
  friend void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.what; }
  std::string body;
  // Compared with the start of the number at each OrgNr line; a mismatch empties the number and
  // ends the scan there.
  std::string filter;
  // At most the 11 bytes after the opening tag, fewer if the line ends first. A number of ten
  // digits thus brings one byte of the closing tag along, and an empty element gives the 8 bytes
  // of its closing tag.
  std::string orgnr;
  std::string period;
  int body_lines_read;  // -1: not checked
};

class BodyScan : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyScan, TakesOrgNrAndPeriodAndStopsWhereTheRulesSay) {
  const BodyCase& c = GetParam();
  Read r = Summarise(Header(kV3, kV3) + c.body, c.filter);
  ASSERT_TRUE(r.summary.recognised);
  EXPECT_EQ(r.summary.org_number, c.orgnr) << c.what;
  EXPECT_EQ(r.summary.period, c.period) << c.what;
  EXPECT_EQ(r.summary.Listable(), !c.orgnr.empty() && !c.period.empty()) << c.what;
  if (c.body_lines_read >= 0) {
    // Takes off the three header lines. In the first case 7 lines with 1 left make 6 read, so 3 of
    // the body.
    EXPECT_EQ(r.lines_read - 3, c.body_lines_read) << c.what;
  }
}

using namespace std::string_literals;

// The scan ends at the first line by which both a number and a period are found, or at a filter
// mismatch. A period counts only on a line after the one with Moms. While the number is missing, a
// later period replaces the earlier: 201411, then 201412, then the number gives 201412. With the
// number already there, 201411 ends the scan and is emptied.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyScan,
    ::testing::Values(
        BodyCase{
            "number with hyphen, then period",
            Lines({"<OrgNr>556677-8899</OrgNr>", "<Moms>", "<Period>201412</Period>", "after"}), "",
            "556677-8899", "201412", 3},
        BodyCase{"ten digits take a byte of the closing tag",
                 Lines({"<OrgNr>5566778899</OrgNr>", "<Moms>", "<Period>201412</Period>"}), "",
                 "5566778899<", "201412", 3},
        BodyCase{"an empty element yields its closing tag",
                 Lines({"<OrgNr></OrgNr>", "<Moms>", "<Period>201412</Period>"}), "", "</OrgNr>",
                 "201412", 3},
        BodyCase{"tag at the end of the line gives no number",
                 Lines({"<OrgNr>", "<Moms>", "<Period>201412</Period>", "x"}), "", "", "201412", 4},
        BodyCase{"other period is emptied",
                 Lines({"<OrgNr>556677-8899</OrgNr>", "<Moms>", "<Period>201411</Period>", "x"}),
                 "", "556677-8899", "", 3},
        BodyCase{"period before Moms is passed over",
                 Lines({"<Period>201412</Period>", "<OrgNr>556677-8899</OrgNr>", "<Moms>",
                        "<Period>201501</Period>"}),
                 "", "556677-8899", "", 4},
        BodyCase{"Moms and Period on one line: no period",
                 Lines({"<OrgNr>556677-8899</OrgNr>", "<Moms><Period>201412</Period>", "x"}), "",
                 "556677-8899", "", 3},
        BodyCase{"OrgNr line is not searched for Moms",
                 Lines({"<OrgNr>556677-8899</OrgNr><Moms>", "<Period>201412</Period>"}), "",
                 "556677-8899", "", 2},
        BodyCase{"later periods replace the earlier while the number is missing",
                 Lines({"<Moms>", "<Period>201411</Period>", "<Period>201412</Period>",
                        "<OrgNr>556677-8899</OrgNr>", "x"}),
                 "", "556677-8899", "201412", 4},
        BodyCase{"the first line with both decides",
                 Lines({"<Moms>", "<Period>201412</Period>", "<OrgNr>556677-8899</OrgNr>",
                        "<OrgNr>111111-1111</OrgNr>"}),
                 "", "556677-8899", "201412", 3},
        BodyCase{"filter of the first digits keeps the number",
                 Lines({"<OrgNr>556677-8899</OrgNr>", "<Moms>", "<Period>201412</Period>"}), "556",
                 "556677-8899", "201412", 3},
        BodyCase{"filter that differs empties the number and stops",
                 Lines({"<OrgNr>556677-8899</OrgNr>", "<Moms>", "<Period>201412</Period>"}), "557",
                 "", "", 1},
        BodyCase{"ten digits without hyphen do not match a hyphenated number",
                 Lines({"<OrgNr>556677-8899</OrgNr>", "<Moms>", "<Period>201412</Period>"}),
                 "5566778899", "", "", 1},
        BodyCase{"filter longer than the number",
                 Lines({"<OrgNr>5566</OrgNr>", "<Moms>", "<Period>201412</Period>"}),
                 "5566</OrgNr>", "", "", 1},
        BodyCase{"filter against an empty number",
                 Lines({"<OrgNr>", "<Moms>", "<Period>201412</Period>"}), "5", "", "", 1},
        BodyCase{"a later OrgNr is tested against the filter again",
                 Lines({"<OrgNr>556677-8899</OrgNr>", "<OrgNr>111111-1111</OrgNr>", "<Moms>",
                        "<Period>201412</Period>"}),
                 "556", "", "", 2},
        BodyCase{"0x1A before the OrgNr line ends the scan",
                 "<Moms>\r\n<Period>201412</Period>\r\n\x1A<OrgNr>556677-8899</OrgNr>\r\n", "", "",
                 "201412", 2},
        BodyCase{"NUL in the number is a byte of it",
                 "<OrgNr>55\0"s
                 "677-8899</OrgNr>\r\n<Moms>\r\n<Period>201412</Period>\r\n",
                 "",
                 "55\0"s
                 "677-8899",
                 "201412", 3},
        BodyCase{"LF line ends read the same",
                 Lines({"<OrgNr>556677-8899</OrgNr>", "<Moms>", "<Period>201412</Period>"}, "\n"),
                 "", "556677-8899", "201412", 3}),
    [](const auto& info) { return testing_fixture::CaseName(info.param.what); });

#ifndef _WIN32
// Only POSIX opens a folder as a file, which makes a read fail.
TEST(ReadFileSummary, ReportsAReadError) {
  testing_fixture::TempDir dir;
  // O_DIRECTORY makes the open fail for anything but a folder; on a folder the open succeeds, so
  // the error comes from the first read.
  os::File fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  LineReader reader(&fd);
  os::Result<FileSummary> summary = eskd::ReadFileSummary(reader, "", "201412");
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().code, os::kErrIsFolder);
  EXPECT_EQ(summary.error().path, reader.error().path);
}
#endif

}  // namespace
