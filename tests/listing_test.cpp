/*
 * Checks how a folder becomes a list of rows, from the small rules up to the whole listing.
 * TrimFilter, RowNameLess and HasXmlExtension are tried on plain strings; the ListFolderTest cases
 * then write real files to a temporary folder and compare the rows that come back. One of them
 * calls ReadCandidates and SortRows directly, to show that the number of files read at once
 * changes neither the rows nor the reported problems.
 */
#include "eskd/listing.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "eskd/file_pool.h"
#include "tests/support/fixture.h"
#include "tests/support/generated_folder.h"

namespace {

using eskd::FileRow;
using testing_fixture::EskdFile;
using testing_fixture::TempDir;

std::vector<std::string> Names(const std::vector<FileRow>& rows) {
  std::vector<std::string> names;
  for (const FileRow& r : rows) names.push_back(r.name);
  return names;
}

TEST(TrimFilter, RemovesAsciiWhiteSpaceOnlyAtTheEnds) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\n\v\f\r556 ", "556"},
      {"55 6", "55 6"},
      {"\xA0"
       "556\xA0",
       "\xA0"
       "556\xA0"},  // 0xA0 is no blank
  };
  for (const Case& c : cases) EXPECT_EQ(eskd::TrimFilter(c.in), c.out) << c.in;
}

// The order holds only if case folds to lower: the underscore is 0x5F, before a (0x61) but after A
// (0x41). Names equal after folding go by bytes, so A1.xml precedes a1.xml. Bytes compare as
// unsigned, or 0xC3 would be negative and come first.
TEST(RowNameLess, FoldsAsciiCaseAndBreaksTiesByBytes) {
  // Expected order; sorting any shuffle of it must give it back.
  std::vector<std::string> order = {"_a.xml", "a.xml", "A1.xml", "a1.xml",      "Ab.xml",
                                    "aB.xml", "b.xml", "Z.xml",  "\xC3\x85.xml"};
  std::mt19937 rng(7);
  for (int i = 0; i < 20; ++i) {
    std::vector<std::string> v = order;
    std::shuffle(v.begin(), v.end(), rng);
    std::sort(v.begin(), v.end(),
              [](const std::string& a, const std::string& b) { return eskd::RowNameLess(a, b); });
    EXPECT_EQ(v, order);
  }
  // std::sort needs a strict order: a name must not be less than itself.
  EXPECT_FALSE(eskd::RowNameLess("a.xml", "a.xml"));
}

TEST(HasXmlExtension, AnyCaseOfDotXml) {
  for (const char* yes : {"a.xml", "a.XML", "a.XmL", ".xml", "x.y.xml"})
    EXPECT_TRUE(eskd::HasXmlExtension(yes)) << yes;
  for (const char* no : {"xml", "a.xmll", "a.xm", "axml", "a.xml.bak", "a.xml "})
    EXPECT_FALSE(eskd::HasXmlExtension(no)) << no;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own folder.
class ListFolderTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ListFolderTest, ListsRecognisedFilesOfTheWantedPeriodInNameOrder) {
  dir.Write("c.xml", EskdFile("3.0", "556677-8899", "201412"));
  dir.Write("a.xml", EskdFile("6.0", "556677-8899", "201412"));
  dir.Write("B.XML", EskdFile("3.0", "112233-4455", "201412"));  // capitals
  dir.Write(".hidden.xml", EskdFile("6.0", "998877-6655", "201412"));
  dir.Write("nov.xml", EskdFile("3.0", "556677-8899", "201411"));
  dir.Write("jan.xml", EskdFile("3.0", "556677-8899", "201501"));
  dir.Write("other.xml", "<?xml version=\"1.0\"?>\r\n<faktura>\r\n</faktura>\r\n");
  dir.Write("d.txt", EskdFile("3.0", "556677-8899", "201412"));
  dir.MakeDir("folder.xml");

  std::vector<FileRow> rows = eskd::ListFolder(dir.path(), "");
  // Four of the nine entries remain. The others have a neighbouring period, no eSKD header or
  // another extension, or are a folder. Version 6.0 gives OK and 3.0 gives FEL. Folding puts B.XML
  // between a.xml and c.xml, though a capital B is the smaller byte.
  std::vector<FileRow> want = {
      {".hidden.xml", "998877-6655", "201412", "OK"},
      {"a.xml", "556677-8899", "201412", "OK"},
      {"B.XML", "112233-4455", "201412", "FEL"},
      {"c.xml", "556677-8899", "201412", "FEL"},
  };
  EXPECT_EQ(rows, want);
}

TEST_F(ListFolderTest, RowsStandInTheOrderOfRowNameLessForShortAndLongNames) {
  // Prefixes of one another, names equal but for case, and names that
  // differ only after their first 16 bytes.
  std::vector<std::string> order = {
      "_a.xml",
      "a.xml",
      "A.xml.xml",
#ifndef _WIN32  // a Windows folder cannot hold names equal but for case
      "a.xml.xml",
#endif
      "ab.xml",
      "moms_201412_556677-8899.xml",
      "moms_201412_556677-88991.xml",
      "Moms_201412_556677-8899_2.xml",
#ifndef _WIN32
      "moms_201412_556677-8899_2.xml",
#endif
      "MOMS_201412_556677-8899A.xml",
      "moms_201412_556677-8899b.xml",
      "\xC3\x85.xml",
  };
  // A shorter name goes before a longer one that it begins, case aside: a.xml precedes A.xml.xml
  // although a is the larger byte. Bytes break the tie only when the whole folded names are equal.
  for (const std::string& name : order) dir.Write(name, EskdFile("6.0", "556677-8899", "201412"));
  EXPECT_EQ(Names(eskd::ListFolder(dir.path(), "")), order);
}

TEST_F(ListFolderTest, FilterIsTrimmedAndMatchesTheStartOfTheNumber) {
  dir.Write("a.xml", EskdFile("6.0", "556677-8899", "201412"));
  dir.Write("b.xml", EskdFile("3.0", "112233-4455", "201412"));
  // The hyphen counts: 5566778899 departs from 556677-8899 at the seventh byte and lists nothing.
  struct Case {
    std::string filter;
    std::vector<std::string> names;
  } cases[] = {
      {"", {"a.xml", "b.xml"}}, {"   ", {"a.xml", "b.xml"}},
      {"556", {"a.xml"}},       {" \t556 ", {"a.xml"}},
      {"5566778899", {}},       {"556677-8899", {"a.xml"}},
      {"1", {"b.xml"}},         {"9", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(eskd::ListFolder(dir.path(), c.filter)), c.names) << c.filter;
}

#ifndef _WIN32
// Links and FIFOs made as only POSIX makes them.
TEST_F(ListFolderTest, PassesOverWhatCannotBeOpenedAndListsTheRest) {
  dir.Write("a.xml", EskdFile("6.0", "556677-8899", "201412"));
  dir.Write("c.xml", EskdFile("3.0", "556677-8899", "201412"));
  ASSERT_EQ(::symlink("nowhere.xml", dir.Path("b-dangling.xml").c_str()), 0);
  // Opening a FIFO for reading blocks until a writer comes, so a listing that tried it would hang
  // here.
  ASSERT_EQ(::mkfifo(dir.Path("b-fifo.xml").c_str(), 0644), 0);  // must never be opened
  dir.MakeDir("b-dir.xml");
  EXPECT_EQ(Names(eskd::ListFolder(dir.path(), "")), (std::vector<std::string>{"a.xml", "c.xml"}));
}

TEST_F(ListFolderTest, ALinkCountsAsWhatItPointsTo) {
  dir.Write("real/a.xml", EskdFile("3.0", "556677-8899", "201412"));
  dir.MakeDir("list");
  // The target is relative to the link's own folder, list. The row carries the link's name, not
  // a.xml.
  ASSERT_EQ(::symlink("../real/a.xml", dir.Path("list/link.xml").c_str()), 0);
  ASSERT_EQ(::symlink("../real", dir.Path("list/dirlink.xml").c_str()), 0);
  EXPECT_EQ(Names(eskd::ListFolder(dir.Path("list"), "")), (std::vector<std::string>{"link.xml"}));
}
#endif

TEST_F(ListFolderTest, FolderWithTrailingSlashMissingOrEmpty) {
  dir.Write("e/a.xml", EskdFile("3.0", "556677-8899", "201412"));
  EXPECT_EQ(Names(eskd::ListFolder(dir.Path("e/"), "")), (std::vector<std::string>{"a.xml"}));
  // A missing folder gives the same empty list as an empty one; the rows alone do not tell them
  // apart.
  EXPECT_TRUE(eskd::ListFolder(dir.Path("missing"), "").empty());
  dir.MakeDir("empty");
  EXPECT_TRUE(eskd::ListFolder(dir.Path("empty"), "").empty());
}

#ifndef _WIN32
// Names that no Windows file system holds: control characters, a
// backslash, bytes that are no UTF-8.
TEST_F(ListFolderTest, NamesAreBytes) {
  const std::string odd = std::string("t\tn\nb\\r\r\xFF\xFE") + ".xml";
  dir.Write(odd, EskdFile("3.0", "556677-8899", "201412"));
  EXPECT_EQ(Names(eskd::ListFolder(dir.path(), "")), (std::vector<std::string>{odd}));
}
#endif

// The files read by one thread or by several at once, on a local disk:
// the same rows, and the unreadable files reported in the folder's order.
TEST_F(ListFolderTest, SameRowsAndProblemsWithOneOrManyFilesInFlight) {
  bench_fixture::GenerateFolder(dir.path(), 1500, 5);
#ifndef _WIN32
  // Links to nowhere: each fails to open and is reported.
  for (int i = 0; i < 20; ++i) {
    std::string link = dir.Path("gone" + std::to_string(i) + ".xml");
    ASSERT_EQ(::symlink("nowhere", link.c_str()), 0);
  }
#endif
  // Reads the folder afresh with the given limits. The rows are sorted before they are compared,
  // but the problems are left in the order they were reported.
  auto read = [&](eskd::InFlight in_flight, eskd::ListProblems& problems) {
    os::Error error;
    os::Folder folder = os::Folder::Open(dir.path(), error);
    std::vector<FileRow> rows = eskd::ReadCandidates(folder, "5", &problems, nullptr, in_flight);
    eskd::SortRows(rows);
    return rows;
  };
  eskd::ListProblems one_problems;
  std::vector<FileRow> one = read({1, 1}, one_problems);
  // Guards against an empty result, with which the comparisons below would pass without proving
  // anything.
  ASSERT_GT(one.size(), 50u);
#ifndef _WIN32
  EXPECT_EQ(one_problems.files.size(), 20u);
#endif
  EXPECT_EQ(one, eskd::ListFolder(dir.path(), "5"));
  for (eskd::InFlight pool : {eskd::InFlight{2, 2}, eskd::InFlight{2, 16}, eskd::InFlight{16, 16},
                              eskd::DefaultInFlight()}) {
    eskd::ListProblems problems;
    EXPECT_EQ(read(pool, problems), one) << pool.start << " to " << pool.most;
    // Must stop the test on a mismatch, because the loop indexes both lists. Comparing names by
    // position checks that the problems keep their order even when several files are read at once.
    ASSERT_EQ(problems.files.size(), one_problems.files.size());
    for (std::size_t i = 0; i < problems.files.size(); ++i) {
      EXPECT_EQ(problems.files[i].name, one_problems.files[i].name);
    }
  }
}

TEST_F(ListFolderTest, ACancelledListingReturnsNoRows) {
  dir.Write("a.xml", EskdFile("6.0", "556677-8899", "201412"));
  eskd::CancelFlag cancel;
  // Set before the listing starts, so even the one file that would be listed gives no row, and the
  // cancelling is not reported as a problem.
  cancel.Cancel();
  eskd::ListProblems problems;
  EXPECT_TRUE(eskd::ListFolder(dir.path(), "", &problems, &cancel).empty());
  EXPECT_TRUE(problems.files.empty());
}

}  // namespace
