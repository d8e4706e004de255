#include "eskd/line_reader.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#include <cerrno>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"

namespace {

using eskd::LineReader;

os::File Open(const std::string& path) {
  os::Result<os::File> file = os::OpenForReading(path);
  return file ? std::move(*file) : os::File();
}

// The lines the reader delivers, each joined from its pieces (none larger
// than `buffer`); the reader stays at the end once there.
std::vector<std::string> Lines(LineReader& reader, std::size_t buffer) {
  std::vector<std::string> lines;
  std::string line;
  std::string_view piece;
  bool line_end = false, complete = true;
  while (reader.ReadPiece(piece, line_end) == LineReader::Result::kLine) {
    EXPECT_LE(piece.size(), buffer);
    line.append(piece);
    complete = line_end;
    if (line_end) lines.push_back(std::move(line)), line.clear();
  }
  EXPECT_TRUE(complete);  // the data never end within a line
  EXPECT_EQ(reader.ReadPiece(piece, line_end), LineReader::Result::kEnd);
  return lines;
}

std::vector<std::string> LinesFromFile(const std::string& bytes, std::size_t buffer) {
  testing_fixture::TempDir dir;
  dir.Write("f", bytes);
  os::File fd = Open(dir.Path("f"));
  LineReader reader(&fd, buffer);
  return Lines(reader, buffer);
}

std::vector<std::string> LinesFromMemory(const std::string& bytes) {
  LineReader reader{std::string_view(bytes)};
  return Lines(reader, bytes.size());
}

struct Case {
  const char* what;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
  std::string bytes;
  std::vector<std::string> lines;
};

class LineModel : public ::testing::TestWithParam<Case> {};

TEST_P(LineModel, DeliversTheSameLinesFromFileWithAnyBufferAndFromMemory) {
  const Case& c = GetParam();
  EXPECT_EQ(LinesFromMemory(c.bytes), c.lines) << c.what;
  // Small buffers put every line end and CR across a buffer boundary.
  for (std::size_t buffer : {64u, 65u, 67u, 4096u}) {
    EXPECT_EQ(LinesFromFile(c.bytes, buffer), c.lines) << c.what << " buffer " << buffer;
  }
}

// Peeking at the start of each line and then passing over it gives the
// same lines as reading them, from memory and with any buffer.
std::vector<std::string> PeekedAndSkipped(LineReader& reader, std::size_t n) {
  std::vector<std::string> starts;
  std::string_view start;
  while (reader.PeekLine(n, start) == LineReader::Result::kLine) {
    starts.emplace_back(start);
    reader.SkipLine();
  }
  return starts;
}

TEST_P(LineModel, PeekGivesTheStartOfEachLineAndSkipPassesOverIt) {
  const Case& c = GetParam();
  for (std::size_t n : {1u, 5u, 62u}) {
    std::vector<std::string> want;
    for (const std::string& line : c.lines) want.push_back(line.substr(0, n));
    LineReader memory{std::string_view(c.bytes)};
    EXPECT_EQ(PeekedAndSkipped(memory, n), want) << c.what << " n " << n;
    testing_fixture::TempDir dir;
    dir.Write("f", c.bytes);
    for (std::size_t buffer : {64u, 67u, 4096u}) {
      os::File fd = Open(dir.Path("f"));
      LineReader reader(&fd, buffer);
      EXPECT_EQ(PeekedAndSkipped(reader, n), want) << c.what << " n " << n << " buffer " << buffer;
    }
  }
  // A peek consumes nothing; the reads after it deliver every line.
  LineReader reader{std::string_view(c.bytes)};
  std::string_view start;
  if (!c.lines.empty()) {
    ASSERT_EQ(reader.PeekLine(3, start), LineReader::Result::kLine);
    EXPECT_EQ(Lines(reader, c.bytes.size()), c.lines) << c.what;
  }
}

using namespace std::string_literals;
const std::string kLong(70000, 'a');
const std::string kCrAt64 = std::string(63, 'x') + "\r\ny";

INSTANTIATE_TEST_SUITE_P(
    Cases, LineModel,
    ::testing::Values(
        Case{"empty data", "", {}}, Case{"CR LF", "a\r\nb\r\n", {"a", "b"}},
        Case{"LF alone", "a\nb\n", {"a", "b"}},
        Case{"last line without terminator", "a\nb", {"a", "b"}},
        Case{"empty lines are lines", "\n\r\n\n", {"", "", ""}},
        Case{"lone CR kept inside and at the end", "a\rb\nc\r", {"a\rb", "c\r"}},
        Case{"CR CR LF keeps the first CR", "a\r\r\nb", {"a\r", "b"}},
        Case{"CR LF across a 64-byte boundary", kCrAt64, {std::string(63, 'x'), "y"}},
        Case{"0x1A ends the data",
             "a\nb\x1A"
             "c\nd\n",
             {"a", "b"}},
        Case{"0x1A at the start",
             "\x1A"
             "a\n",
             {}},
        Case{"CR before 0x1A stays", "a\r\x1A\n", {"a\r"}},
        Case{"NUL is an ordinary byte", "a\0b\n\0\0x\n\0\n"s, {"a\0b"s, "\0\0x"s, "\0"s}},
        Case{"a line longer than any buffer", kLong + "\r\nz", {kLong, "z"}}),
    [](const auto& info) { return testing_fixture::CaseName(info.param.what); });

#ifndef _WIN32
// Only POSIX opens a folder as a file, which makes a read fail.
TEST(LineReader, ReportsAReadErrorWithItsErrno) {
  testing_fixture::TempDir dir;
  // Reading a folder fails: EISDIR, which the program calls kErrIsFolder.
  os::File fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(fd.is_open());
  LineReader reader(&fd);
  std::string_view piece = "stale";
  bool line_end = true;
  EXPECT_EQ(reader.ReadPiece(piece, line_end), LineReader::Result::kError);
  EXPECT_EQ(reader.error().code, os::kErrIsFolder);
  EXPECT_EQ(piece, "");
  EXPECT_EQ(reader.ReadPiece(piece, line_end), LineReader::Result::kError);
  EXPECT_EQ(reader.PeekLine(1, piece), LineReader::Result::kError);
}
#endif

TEST(LineReader, ResetStartsOverOnAnotherDescriptor) {
  testing_fixture::TempDir dir;
  dir.Write("a", "one\r\ntwo\r");
  dir.Write("b", "three\n");
  os::File a = Open(dir.Path("a"));
  os::File b = Open(dir.Path("b"));
  LineReader reader(&a, 64);
  std::string_view piece;
  bool line_end = false;
  ASSERT_EQ(reader.ReadPiece(piece, line_end), LineReader::Result::kLine);
  reader.Reset(b);  // the rest of "a", and its pending CR, is forgotten
  EXPECT_EQ(Lines(reader, 64), std::vector<std::string>{"three"});
}

}  // namespace
