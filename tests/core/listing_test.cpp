#include "eskd/listing.h"
#include "eskd/row_order.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstring>
#include <future>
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

TEST(RowNameLess, FoldsAsciiCaseAndBreaksTiesByBytes) {
  // Expected order; sorting any shuffle of it must give it back. A name
  // comes before the longer names it begins with ("a.xml", "A.xml.xml").
  std::vector<std::string> order = {"_a.xml", "a.xml",  "A.xml.xml", "A1.xml", "a1.xml",
                                    "Ab.xml", "aB.xml", "b.xml",     "Z.xml",  "\xC3\x85.xml"};
  std::mt19937 rng(7);
  for (int i = 0; i < 20; ++i) {
    std::vector<std::string> v = order;
    std::shuffle(v.begin(), v.end(), rng);
    std::sort(v.begin(), v.end(),
              [](const std::string& a, const std::string& b) { return eskd::RowNameLess(a, b); });
    EXPECT_EQ(v, order);
  }
  EXPECT_FALSE(eskd::RowNameLess("a.xml", "a.xml"));
}

#ifndef _WIN32
// Runs with LC_COLLATE set to `name` and puts the previous one back after.
class CollationScope {
 public:
  explicit CollationScope(const char* name) : saved_(std::setlocale(LC_COLLATE, nullptr)) {
    ok_ = std::setlocale(LC_COLLATE, name) != nullptr;
  }
  ~CollationScope() { std::setlocale(LC_COLLATE, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};
#endif

// The list order of names, given in order; sorting any shuffle of them
// must give them back.
void ExpectSortsTo(const std::vector<std::string>& order) {
  std::mt19937 rng(11);
  for (int i = 0; i < 10; ++i) {
    std::vector<FileRow> rows;
    for (const std::string& name : order) rows.push_back({name, "1", "201412", "OK"});
    std::shuffle(rows.begin(), rows.end(), rng);
    eskd::SortRows(rows);
    EXPECT_EQ(Names(rows), order);
  }
}

#ifndef _WIN32
TEST(SortRows, FollowsTheUsersCollationWithoutRegardToCase) {
  struct Case {
    const char* collation;
    std::vector<std::string> order;
  } cases[] = {
      // The C locale keeps bytes with ASCII letters folded: "Ä" (C3 84)
      // before "Å" (C3 85). A name comes before the longer names it
      // begins with, also past the first 16 bytes.
      {"C",
       {"apel", "Bok", "bokf\xC3\xB6ring", "Moms201412kvartal", "moms201412kvartal2", "zeta",
        "\xC3\x84lv", "\xC3\x85keri", "\xC3\x96rn"}},
      {"C.UTF-8",
       {"apel", "Bok", "bokf\xC3\xB6ring", "Moms201412kvartal", "moms201412kvartal2", "zeta",
        "\xC3\x84lv", "\xC3\x85keri", "\xC3\x96rn"}},
      // Swedish: "å", "ä", "ö" after "z", in that order, capitals or not.
      {"sv_SE.UTF-8",
       {"apel", "Bok", "bokf\xC3\xB6ring", "Moms201412kvartal", "moms201412kvartal2", "zeta",
        "\xC3\x85keri", "\xC3\xA5r", "\xC3\x84lv", "\xC3\x96rn"}},
  };
  std::string missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collation);
    CollationScope scope(c.collation);
    if (!scope.ok()) {
      missing += std::string(" ") + c.collation;
      continue;
    }
    ExpectSortsTo(c.order);
  }
  if (!missing.empty()) {
    GTEST_SKIP() << "locales missing:" << missing
                 << " (scripts/install-deps.sh generates sv_SE.UTF-8)";
  }
}

TEST(SortRows, NamesTheCollationFindsEqualStandInOneOrder) {
  CollationScope scope("sv_SE.UTF-8");
  if (!scope.ok()) GTEST_SKIP() << "no sv_SE.UTF-8 locale";
  // Equal but for case, names with marks the collation may weigh lightly,
  // and bytes that are no UTF-8, which it finds equal to one another:
  // whatever order the folder gave, the list has one.
  const std::vector<std::string> names = {"a.xml",     "A.xml",     "a-b.xml",      "ab.xml",
                                          "AB.xml",    "e.xml",     "\xC3\xA9.xml", "\xC3\x89.xml",
                                          "a\xFF.xml", "a\xFE.xml", "\xC3.xml"};
  std::vector<FileRow> first;
  for (const std::string& name : names) first.push_back({name, "1", "201412", "OK"});
  eskd::SortRows(first);
  ExpectSortsTo(Names(first));
}
TEST(SortRows, AgreesWithTheCollationsKeysForNamesWithLongSharedBeginnings) {
  CollationScope scope("sv_SE.UTF-8");
  if (!scope.ok()) GTEST_SKIP() << "no sv_SE.UTF-8 locale";
  // Names of one folder: long shared beginnings, prefixes of one another,
  // case and marks apart, differences past the first bytes.
  const char* stems[] = {"moms_201412_", "Moms_201412_", "moms_201412_556677-", "m", "",
                         "\xC3\xA5"};
  const char tails[] = "aAzZ\xC3-_.09";
  std::mt19937 rng(5);
  std::vector<FileRow> rows;
  for (int i = 0; i < 400; ++i) {
    std::string name = stems[rng() % std::size(stems)];
    for (std::size_t n = rng() % 12; n > 0; --n) {
      const char c = tails[rng() % (sizeof tails - 1)];
      name += c;
      if (c == '\xC3') name += static_cast<char>(0xA4 + rng() % 2 * 0x12);  // "ä" or "ö"
    }
    rows.push_back({name + ".xml", "1", "201412", "OK"});
  }
  eskd::SortRows(rows);
  // The plain way: the whole transformation of each name, compared as
  // strcmp compares them. (glibc's strcoll can disagree with it where names
  // differ only in where the collation's ignored marks stand.)
  const auto key = [](const std::string& name) {
    std::string k(std::strxfrm(nullptr, name.c_str(), 0) + 1, '\0');
    std::strxfrm(k.data(), name.c_str(), k.size());
    return k;
  };
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string& a = rows[i - 1].name;
    const std::string& b = rows[i].name;
    const int c = std::strcmp(key(a).c_str(), key(b).c_str());
    EXPECT_TRUE(c < 0 || (c == 0 && !eskd::RowNameLess(b, a))) << a << " / " << b;
  }
}

// Long names alike in their first sixty letters: only the rest of their
// transformations tells them apart ("é" goes with "e", before "f", though
// its bytes come after), case and marks included.
TEST(SortRows, LongNamesAlikeFarIntoThemFollowTheirWholeTransformation) {
  CollationScope scope("sv_SE.UTF-8");
  if (!scope.ok()) GTEST_SKIP() << "no sv_SE.UTF-8 locale";
  const std::string shared = "momsdeklaration_for_aktiebolaget_med_ett_mycket_langt_namn_";
  const std::vector<std::string> tails = {"f",
                                          "\xC3\xA9",
                                          "e",
                                          "E",
                                          "\xC3\x89",
                                          "fa",
                                          "d",
                                          "ea",
                                          "\xC3\xA9"
                                          "b",
                                          "D"};
  std::vector<std::string> names;
  for (const std::string& t : tails) names.push_back(shared + t + ".xml");
  // The expected order the plain way: the whole transformation of each
  // name, compared as strcmp compares them, ties in the plain order.
  const auto key = [](const std::string& name) {
    std::string k(std::strxfrm(nullptr, name.c_str(), 0) + 1, '\0');
    std::strxfrm(k.data(), name.c_str(), k.size());
    return k;
  };
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
    const int c = std::strcmp(key(a).c_str(), key(b).c_str());
    return c != 0 ? c < 0 : eskd::RowNameLess(a, b);
  });
  // What that order is, spelled out for the letters that matter.
  ASSERT_LT(std::find(expected.begin(), expected.end(), shared + "\xC3\xA9.xml"),
            std::find(expected.begin(), expected.end(), shared + "f.xml"));
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    std::vector<FileRow> rows;
    for (const std::string& name : names) rows.push_back({name, "1", "201412", "OK"});
    std::shuffle(rows.begin(), rows.end(), rng);
    eskd::SortRows(rows);
    EXPECT_EQ(Names(rows), expected);
  }
}

// A list long enough to be sorted in parts on several threads comes out in
// the one order, in the plain order and in Swedish collation alike: names
// of a few kinds, and names all alike far into them, which their kept keys
// cannot tell apart.
TEST(SortRows, ALongListSortedInPartsHasTheOneOrder) {
  // Each name is a stem and ten letters of its tail: "é" goes with "e" and
  // "å" after "z", though their bytes say otherwise.
  const struct {
    const char* what;
    std::vector<std::string> stems;
    std::vector<std::string> tail;
  } lists[] = {
      {"a few kinds",
       {"moms_201412_", "Moms_201412_", "eskd_", "\xC3\xA5rs_", "\xC3\x84ndrad_"},
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"alike far into them",
       {"momsdeklaration_for_aktiebolaget_med_ett_langt_namn_",
        "Momsdeklaration_for_aktiebolaget_med_ett_langt_namn_"},
       {"e", "E", "\xC3\xA9", "f", "z", "\xC3\xA5", "0", "9"}},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.what);
    std::mt19937 rng(11);
    std::vector<std::string> names;
    for (int i = 0; i < 50000; ++i) {
      std::string name = list.stems[rng() % list.stems.size()];
      for (int k = 0; k < 10; ++k) name += list.tail[rng() % list.tail.size()];
      names.push_back(name + (rng() % 2 ? ".xml" : ".XML"));
    }
    for (const char* collation : {"C.UTF-8", "sv_SE.UTF-8"}) {
      SCOPED_TRACE(collation);
      CollationScope scope(collation);
      if (!scope.ok()) continue;
      // The expected order the plain way: each name's whole transformation,
      // compared as strcmp compares them, ties in the plain order.
      std::vector<std::pair<std::string, std::string>> keyed;
      for (const std::string& name : names) {
        std::string k(std::strxfrm(nullptr, name.c_str(), 0) + 1, '\0');
        std::strxfrm(k.data(), name.c_str(), k.size());
        keyed.emplace_back(std::move(k), name);
      }
      const bool plain = std::string(collation) == "C.UTF-8";
      std::sort(keyed.begin(), keyed.end(), [plain](const auto& a, const auto& b) {
        if (!plain) {
          const int c = std::strcmp(a.first.c_str(), b.first.c_str());
          if (c != 0) return c < 0;
        }
        return eskd::RowNameLess(a.second, b.second);
      });
      std::vector<std::string> expected;
      for (auto& [key, name] : keyed) expected.push_back(name);
      std::vector<FileRow> rows;
      for (const std::string& name : names) rows.push_back({name, "1", "201412", "OK"});
      eskd::SortRows(rows);
      EXPECT_TRUE(Names(rows) == expected);
    }
  }
}
#else
TEST(SortRows, FollowsTheListViewsComparisonInTheThreadsLocale) {
  // The list view compares as lstrcmpi does, in the thread's locale.
  const LCID saved = GetThreadLocale();
  struct Case {
    LANGID language;
    std::vector<std::string> order;
  } cases[] = {
      // A name comes before the longer names it begins with.
      {MAKELANGID(LANG_SWEDISH, SUBLANG_SWEDISH),
       {"apel", "Bok", "bokf\xC3\xB6ring", "zeta", "\xC3\x85keri", "\xC3\xA5r", "\xC3\x84lv",
        "\xC3\x96rn"}},
      // English puts the marked letters beside their base letters.
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
       {"\xC3\x85keri", "\xC3\x84lv", "apel", "\xC3\xA5r", "Bok", "bokf\xC3\xB6ring", "\xC3\x96rn",
        "zeta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(SetThreadLocale(MAKELCID(c.language, SORT_DEFAULT)));
    ExpectSortsTo(c.order);
  }
  SetThreadLocale(saved);
}
#endif

TEST(HasXmlExtension, AnyCaseOfDotXml) {
  for (const char* yes : {"a.xml", "a.XML", "a.XmL", ".xml", "x.y.xml"})
    EXPECT_TRUE(eskd::HasXmlExtension(yes)) << yes;
  for (const char* no : {"xml", "a.xmll", "a.xm", "axml", "a.xml.bak", "a.xml "})
    EXPECT_FALSE(eskd::HasXmlExtension(no)) << no;
}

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
  std::vector<FileRow> want = {
      {".hidden.xml", "998877-6655", "201412", "OK"},
      {"a.xml", "556677-8899", "201412", "OK"},
      {"B.XML", "112233-4455", "201412", "FEL"},
      {"c.xml", "556677-8899", "201412", "FEL"},
  };
  EXPECT_EQ(rows, want);
}

#ifndef _WIN32
TEST_F(ListFolderTest, RowsStandInTheOrderOfRowNameLessForShortAndLongNamesInTheCLocale) {
  CollationScope scope("C");
  // Prefixes of one another, names equal but for case, and names that
  // differ only after their first 16 bytes.
  std::vector<std::string> order = {
      "_a.xml",
      "a.xml",
      "A.xml.xml",
      "a.xml.xml",
      "ab.xml",
      "moms_201412_556677-8899.xml",
      "moms_201412_556677-88991.xml",
      "Moms_201412_556677-8899_2.xml",
      "moms_201412_556677-8899_2.xml",
      "MOMS_201412_556677-8899A.xml",
      "moms_201412_556677-8899b.xml",
      "\xC3\x85.xml",
  };
  for (const std::string& name : order) dir.Write(name, EskdFile("6.0", "556677-8899", "201412"));
  EXPECT_EQ(Names(eskd::ListFolder(dir.path(), "")), order);
}
#endif

TEST_F(ListFolderTest, FilterIsTrimmedAndMatchesTheStartOfTheNumber) {
  dir.Write("a.xml", EskdFile("6.0", "556677-8899", "201412"));
  dir.Write("b.xml", EskdFile("3.0", "112233-4455", "201412"));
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
  ASSERT_EQ(::mkfifo(dir.Path("b-fifo.xml").c_str(), 0644), 0);  // must never be opened
  dir.MakeDir("b-dir.xml");
  EXPECT_EQ(Names(eskd::ListFolder(dir.path(), "")), (std::vector<std::string>{"a.xml", "c.xml"}));
}

TEST_F(ListFolderTest, ALinkCountsAsWhatItPointsTo) {
  dir.Write("real/a.xml", EskdFile("3.0", "556677-8899", "201412"));
  dir.MakeDir("list");
  ASSERT_EQ(::symlink("../real/a.xml", dir.Path("list/link.xml").c_str()), 0);
  ASSERT_EQ(::symlink("../real", dir.Path("list/dirlink.xml").c_str()), 0);
  EXPECT_EQ(Names(eskd::ListFolder(dir.Path("list"), "")), (std::vector<std::string>{"link.xml"}));
}
#endif

TEST_F(ListFolderTest, FolderWithTrailingSlashMissingOrEmpty) {
  dir.Write("e/a.xml", EskdFile("3.0", "556677-8899", "201412"));
  EXPECT_EQ(Names(eskd::ListFolder(dir.Path("e/"), "")), (std::vector<std::string>{"a.xml"}));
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
  auto read = [&](eskd::InFlight in_flight, eskd::ListProblems& problems) {
    os::Result<os::Folder> folder = os::Folder::Open(dir.path());
    EXPECT_TRUE(folder) << folder.error().Text();
    if (!folder) return std::vector<FileRow>{};
    std::vector<FileRow> rows = eskd::ReadCandidates(*folder, "5", &problems, nullptr, in_flight);
    eskd::SortRows(rows);
    return rows;
  };
  eskd::ListProblems one_problems;
  std::vector<FileRow> one = read({1, 1}, one_problems);
  ASSERT_GT(one.size(), 50u);
#ifndef _WIN32
  EXPECT_EQ(one_problems.files.size(), 20u);
#endif
  EXPECT_EQ(one, eskd::ListFolder(dir.path(), "5"));
  for (eskd::InFlight pool :
       {eskd::InFlight{0, 0}, eskd::InFlight{0, 16}, eskd::InFlight{2, 2}, eskd::InFlight{2, 16},
        eskd::InFlight{16, 16}, eskd::DefaultInFlight()}) {
    eskd::ListProblems problems;
    EXPECT_EQ(read(pool, problems), one) << pool.start << " to " << pool.most;
    ASSERT_EQ(problems.files.size(), one_problems.files.size());
    for (std::size_t i = 0; i < problems.files.size(); ++i) {
      EXPECT_EQ(problems.files[i].name, one_problems.files[i].name);
    }
  }
}

#ifndef _WIN32
// The reading threads keep their open files to themselves; the thread that
// asked for the listing does not: a descriptor it opens afterwards, and
// one it had before, serve the program's other threads, whoever read the
// files (the caller alone, or the caller and a pool).
TEST_F(ListFolderTest, TheCallersDescriptorsServeEveryThreadAfterAListing) {
  bench_fixture::GenerateFolder(dir.path(), 600, 5);
  dir.Write("known.txt", "k");
  const int before = ::open(dir.Path("known.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(before, 0);
  for (eskd::InFlight pool : {eskd::InFlight{0, 0}, eskd::InFlight{2, 2}}) {
    // A thread of the program from before the listing, as a window's is.
    std::promise<int> opened;
    std::future<bool> read_both =
        std::async(std::launch::async, [&before, f = opened.get_future()]() mutable {
          const int after = f.get();
          char c = 0;
          return ::pread(after, &c, 1, 0) == 1 && c == 'k' && ::pread(before, &c, 1, 0) == 1;
        });
    os::Result<os::Folder> folder = os::Folder::Open(dir.path());
    EXPECT_TRUE(folder) << folder.error().Text();
    if (folder) {
      EXPECT_FALSE(eskd::ReadCandidates(*folder, "", nullptr, nullptr, pool).empty());
    }
    // Handed over whatever came of it, so that the thread always ends.
    const int after = ::open(dir.Path("known.txt").c_str(), O_RDONLY | O_CLOEXEC);
    opened.set_value(after);
    EXPECT_TRUE(read_both.get()) << pool.start << " threads";
    if (after >= 0) ::close(after);
  }
  ::close(before);
}
#endif

TEST_F(ListFolderTest, ACancelledListingReturnsNoRows) {
  dir.Write("a.xml", EskdFile("6.0", "556677-8899", "201412"));
  eskd::CancelFlag cancel;
  cancel.Cancel();
  eskd::ListProblems problems;
  EXPECT_TRUE(eskd::ListFolder(dir.path(), "", &problems, &cancel).empty());
  EXPECT_TRUE(problems.files.empty());
}

}  // namespace
