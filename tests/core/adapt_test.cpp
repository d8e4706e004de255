#include "eskd/adapt.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <random>
#include <set>
#include <string>

#include "eskd/listing.h"
#include "os/testing.h"
#include "tests/support/fixture.h"

namespace {

using eskd::AdaptOutcome;
using testing_fixture::TempDir;
using namespace std::string_literals;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
const std::string kDoctype3 =
    "<!DOCTYPE eSKDUpload PUBLIC \"-//Skatteverket, Sweden//DTD Skatteverket eSKDUpload-DTD "
    "Version 3.0//SV\" \"eSKDUpload_3p0.dtd\">";
const std::string kDoctype6 =
    "<!DOCTYPE eSKDUpload PUBLIC \"-//Skatteverket, Sweden//DTD Skatteverket eSKDUpload-DTD "
    "Version 6.0//SV\" \"eSKDUpload_6p0.dtd\">";
const std::string kRoot3 = "<eSKDUpload Version=\"3.0\">";
const std::string kRoot6 = "<eSKDUpload Version=\"6.0\">";

// Every entry of the folder: proves that no temporary file is left.
std::set<std::string> Entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(testing_fixture::FsPath(dir.path()))) {
    std::u8string n = e.path().filename().u8string();
    names.insert(std::string(n.begin(), n.end()));
  }
  return names;
}

struct CopyCase {
  const char* what;
  std::string source;
  AdaptOutcome outcome;
  std::string copy;  // expected bytes of Anpassad_f.xml when copied
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.what; }
};

class AdaptCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(AdaptCopy, WritesExactlyTheAdaptedBytesOrNothing) {
  const CopyCase& c = GetParam();
  TempDir dir;
  dir.Write("f.xml", c.source);
  eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
  EXPECT_EQ(r.outcome, c.outcome) << c.what;
  EXPECT_EQ(dir.Read("f.xml"), c.source) << "the source is never changed";
  if (c.outcome == AdaptOutcome::kCopied) {
    EXPECT_EQ(dir.Read("Anpassad_f.xml"), c.copy) << c.what;
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"f.xml", "Anpassad_f.xml"}));
  } else {
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"f.xml"})) << "no copy, no temporary file";
  }
}

const std::string kBody = "<OrgNr>556633-3333</OrgNr>\r\n<Moms>\r\n<Period>201412</Period>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, AdaptCopy,
    ::testing::Values(
        CopyCase{"CR LF source: only the 3s of lines 2 and 3 change",
                 kDecl + "\r\n" + kDoctype3 + "\r\n" + kRoot3 + "\r\n" + kBody,
                 AdaptOutcome::kCopied,
                 kDecl + "\r\n" + kDoctype6 + "\r\n" + kRoot6 + "\r\n" + kBody},
        CopyCase{"LF-only source gets CR LF", "<?xml\n" + kDoctype3 + "\n" + kRoot3 + "\nx3.0\n",
                 AdaptOutcome::kCopied, "<?xml\r\n" + kDoctype6 + "\r\n" + kRoot6 + "\r\nx3.0\r\n"},
        CopyCase{"last line without terminator",
                 "<?xml 3\r\n" + kRoot3 + "\r\n" + kRoot3 + "\r\nend", AdaptOutcome::kCopied,
                 "<?xml 3\r\n" + kRoot6 + "\r\n" + kRoot6 + "\r\nend\r\n"},
        CopyCase{"a 3 outside the version in line 2 and a lone CR kept",
                 "<?xml\r\neSKDUpload Version 3.0 id=\"A33\"\r\n" + kRoot3 + "\r\na\rb\r\n",
                 AdaptOutcome::kCopied,
                 "<?xml\r\neSKDUpload Version 6.0 id=\"A66\"\r\n" + kRoot6 + "\r\na\rb\r\n"},
        CopyCase{"exactly the header", "<?xml\r\n" + kRoot3 + "\r\n" + kRoot3,
                 AdaptOutcome::kCopied, "<?xml\r\n" + kRoot6 + "\r\n" + kRoot6 + "\r\n"},
        CopyCase{"NUL bytes are carried through",
                 "<?xml\0\r\n"s + kRoot3 + "\0\r\n"s + kRoot3 + "\r\n\0x\r\n"s,
                 AdaptOutcome::kCopied,
                 "<?xml\0\r\n"s + kRoot6 + "\0\r\n"s + kRoot6 + "\r\n\0x\r\n"s},
        CopyCase{"0x1A ends the copy",
                 "<?xml\r\n" + kRoot3 + "\r\n" + kRoot3 +
                     "\r\nA\x1A"
                     "B\r\n",
                 AdaptOutcome::kCopied, "<?xml\r\n" + kRoot6 + "\r\n" + kRoot6 + "\r\nA\r\n"},
        CopyCase{"blank before <?xml", " <?xml\r\n" + kRoot3 + "\r\n" + kRoot3 + "\r\n",
                 AdaptOutcome::kHeaderFailure, ""},
        CopyCase{"byte-order mark before <?xml",
                 "\xEF\xBB\xBF<?xml\r\n" + kRoot3 + "\r\n" + kRoot3 + "\r\n",
                 AdaptOutcome::kHeaderFailure, ""},
        CopyCase{"version in lower case in line 2",
                 "<?xml\r\n<eSKDUpload version=\"3.0\">\r\n" + kRoot3 + "\r\n",
                 AdaptOutcome::kHeaderFailure, ""},
        CopyCase{"line 2 says 6.0 although the list shows FEL",
                 "<?xml\r\n" + kRoot6 + "\r\n" + kRoot3 + "\r\n", AdaptOutcome::kHeaderFailure, ""},
        CopyCase{"line 3 lacks eSKDUpload", "<?xml\r\n" + kRoot3 + "\r\n<x Version=\"3.0\">\r\n",
                 AdaptOutcome::kHeaderFailure, ""},
        CopyCase{"empty source is not a success", "", AdaptOutcome::kHeaderFailure, ""},
        CopyCase{"one line is not a success", "<?xml\r\n", AdaptOutcome::kHeaderFailure, ""},
        CopyCase{"two lines are not a success", "<?xml\r\n" + kRoot3 + "\r\n",
                 AdaptOutcome::kHeaderFailure, ""}),
    [](const auto& info) { return testing_fixture::CaseName(info.param.what); });

// The line rules over bodies of several buffers, with every kind of line
// end beside the buffers' edges: CR LF, LF alone, CR CR LF, a lone CR,
// an empty line, a last line without LF, 0x1A in the middle. The bodies
// of many megabytes are sent to the disk in steps while they are still
// being written: runs of CR LF lines alone, LF lines alone, and a mix.
TEST(AdaptFile, LargeBodiesKeepEveryLineRule) {
  // The expected copy of a body, line by line as the rules say: the data
  // end at the first 0x1A; a line ends at LF, one CR before it is no part
  // of it; every line is written with CR LF.
  const auto expected_body = [](std::string body) {
    body = body.substr(0, body.find('\x1A'));
    std::string out, line;
    for (char c : body) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out += line + "\r\n";
      line.clear();
    }
    if (!line.empty()) out += line + "\r\n";
    return out;
  };
  const std::string head = "<?xml\r\n" + kRoot3 + "\r\n" + kRoot3 + "\r\n";
  const std::string head_copy = "<?xml\r\n" + kRoot6 + "\r\n" + kRoot6 + "\r\n";
  struct Body {
    std::size_t size;
    unsigned crlf, lf, crcrlf;  // of 20 line ends; the rest are lone CRs
  };
  const Body mixed{300 * 1000, 14, 3, 2};
  const Body large[] = {{20u << 20, 20, 0, 0}, {20u << 20, 0, 20, 0}, {20u << 20, 14, 3, 2}};
  for (unsigned seed = 1; seed <= 15; ++seed) {
    const Body& b = seed <= 12 ? mixed : large[seed - 13];
    std::mt19937 rng(seed);
    std::string body;
    while (body.size() < b.size) {
      const std::size_t length = rng() % 41;
      for (std::size_t i = 0; i < length; ++i) {
        body += rng() % 16 == 0 && b.crlf + b.lf + b.crcrlf < 20
                    ? '\r'
                    : static_cast<char>('a' + rng() % 26);
      }
      const unsigned end = rng() % 20;
      body += end < b.crlf                     ? "\r\n"
              : end < b.crlf + b.lf            ? "\n"
              : end < b.crlf + b.lf + b.crcrlf ? "\r\r\n"
                                               : "\r";
    }
    if (seed % 3 == 0) body.resize(body.size() - rng() % 3);  // no LF at the end
    if (seed % 4 == 0) body[body.size() / 2 + rng() % 1000] = '\x1A';
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    dir.Write("f.xml", head + body);
    ASSERT_EQ(eskd::AdaptFile(dir.path(), "f.xml", "FEL").outcome, AdaptOutcome::kCopied);
    const std::string copy = dir.Read("Anpassad_f.xml");
    const std::string expected = head_copy + expected_body(body);
    ASSERT_EQ(copy.size(), expected.size());
    EXPECT_TRUE(copy == expected)
        << "first difference at byte "
        << std::mismatch(copy.begin(), copy.end(), expected.begin()).first - copy.begin();
  }
}

const std::string kFel = kDecl + "\r\n" + kDoctype3 + "\r\n" + kRoot3 + "\r\n" + kBody;
const std::string kFelCopy = kDecl + "\r\n" + kDoctype6 + "\r\n" + kRoot6 + "\r\n" + kBody;

TEST(AdaptFile, StatusOtherThanFelTouchesNothing) {
  TempDir dir;
  dir.Write("f.xml", kFel);
  for (const char* status : {"OK", "", "fel", "FEL "}) {
    EXPECT_EQ(eskd::AdaptFile(dir.path(), "f.xml", status).outcome, AdaptOutcome::kNothingToDo);
  }
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"f.xml"}));
}

TEST(AdaptFile, ReplacesAnEarlierCopyAndAFolderWithTrailingSlashWorks) {
  TempDir dir;
  dir.Write("f.xml", kFel);
  dir.Write("Anpassad_f.xml", "old copy");
  EXPECT_EQ(eskd::AdaptFile(dir.path() + "/", "f.xml", "FEL").outcome, AdaptOutcome::kCopied);
  EXPECT_EQ(dir.Read("Anpassad_f.xml"), kFelCopy);
  // The new copy shows in the list as OK beside its FEL source.
  std::vector<eskd::FileRow> rows = eskd::ListFolder(dir.path(), "");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Anpassad_f.xml");
  EXPECT_EQ(rows[0].status, "OK");
  EXPECT_EQ(rows[1].status, "FEL");
}

#ifndef _WIN32
TEST(AdaptFile, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  TempDir dir;
  dir.Write("in/f.xml", kFel);
  dir.Write("outside/victim", "keep me");
  ASSERT_EQ(::symlink("../outside/victim", dir.Path("in/Anpassad_f.xml").c_str()), 0);
  EXPECT_EQ(eskd::AdaptFile(dir.Path("in"), "f.xml", "FEL").outcome, AdaptOutcome::kCopied);
  EXPECT_EQ(dir.Read("outside/victim"), "keep me");
  struct stat st;
  ASSERT_EQ(::lstat(dir.Path("in/Anpassad_f.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.Read("in/Anpassad_f.xml"), kFelCopy);
}
#endif

// Faults made for real. Each leaves the source as it was, an earlier copy
// as it was, and no temporary file; the error names the path where it
// failed.
TEST(AdaptFile, FileErrorsLeaveEverythingAsItWas) {
  struct Case {
    const char* what;
    void (*arrange)(const TempDir&);
    std::set<std::string> entries;
    const char* failed_at;
  } cases[] = {
      {"source removed after listing",
       [](const TempDir& d) { d.Remove("f.xml"); },
       {"Anpassad_f.xml"},
       "f.xml"},
      {"read-only earlier copy",
       [](const TempDir& d) {
         namespace fs = std::filesystem;
         fs::permissions(testing_fixture::FsPath(d.Path("Anpassad_f.xml")),
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       {"f.xml", "Anpassad_f.xml"},
       "Anpassad_f.xml"},
      {"a folder in the target's place",
       [](const TempDir& d) {
         d.Remove("Anpassad_f.xml");
         d.MakeDir("Anpassad_f.xml");
       },
       {"f.xml", "Anpassad_f.xml"},
       "Anpassad_f.xml"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("f.xml", kFel);
    dir.Write("Anpassad_f.xml", "earlier copy");
    c.arrange(dir);
    const std::string before = dir.Read("Anpassad_f.xml");
    eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
    EXPECT_EQ(r.outcome, AdaptOutcome::kFileError) << c.what;
    EXPECT_FALSE(r.error.ok()) << c.what;
    EXPECT_EQ(r.error.path, dir.Path(c.failed_at)) << c.what;
    EXPECT_EQ(Entries(dir), c.entries) << c.what;
    EXPECT_EQ(dir.Read("Anpassad_f.xml"), before) << c.what;
    if (dir.Exists("f.xml")) {
      EXPECT_EQ(dir.Read("f.xml"), kFel) << c.what;
    }
  }
}

// Every temporary name the copy could take is taken: the copy fails,
// saying so (not that the target is the source), and leaves the earlier
// copy and the taken name as they were. Both ways to a temporary name:
// one given to a finished unnamed file, and a named file from the start.
TEST(AdaptFile, TemporaryNamesUsedUpSayWhatHappened) {
  static const char kTaken[] = ".vorant-taken.tmp";
  for (bool named : {false, true}) {
    TempDir dir;
    dir.Write("f.xml", kFel);
    dir.Write("Anpassad_f.xml", "earlier copy");
    dir.Write(kTaken, "someone else's");
    os::testing::ForceNamedTemporaryFiles(named);
    os::testing::UseOneTemporaryName(kTaken);
    eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
    os::testing::UseOneTemporaryName(nullptr);
    os::testing::ForceNamedTemporaryFiles(false);
    EXPECT_EQ(r.outcome, AdaptOutcome::kFileError) << named;
    EXPECT_EQ(r.error.code, os::kErrNamesUsedUp) << named;
    EXPECT_EQ(r.error.path, dir.Path("Anpassad_f.xml")) << named;
    EXPECT_EQ(r.error.Text(), "inget ledigt namn för en tillfällig fil i mappen") << named;
    EXPECT_EQ(dir.Read("Anpassad_f.xml"), "earlier copy") << named;
    EXPECT_EQ(dir.Read(kTaken), "someone else's") << named;
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"f.xml", "Anpassad_f.xml", kTaken})) << named;
  }
}

#ifndef _WIN32
// The copy has the source's permission bits less the umask, as cp gives
// them, through an unnamed and through a named temporary file alike.
TEST(AdaptFile, TheCopyTakesTheSourcesPermissionBitsLessTheUmask) {
  struct Case {
    mode_t source, umask, copy;
  } cases[] = {
      {0600, 022, 0600},  // a private return stays private
      {0640, 002, 0640}, {0664, 077, 0600},
      {0644, 022, 0644}, {04755, 022, 0755},  // no set-user bit on a copy
  };
  for (bool named : {false, true}) {
    for (const Case& c : cases) {
      TempDir dir;
      dir.Write("f.xml", kFel);
      ASSERT_EQ(::chmod(dir.Path("f.xml").c_str(), c.source), 0);
      os::testing::ForceNamedTemporaryFiles(named);
      const mode_t saved = ::umask(c.umask);
      eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
      ::umask(saved);
      os::testing::ForceNamedTemporaryFiles(false);
      ASSERT_EQ(r.outcome, AdaptOutcome::kCopied) << r.error.Text();
      struct stat st;
      ASSERT_EQ(::stat(dir.Path("Anpassad_f.xml").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.copy)
          << std::oct << "source " << c.source << ", umask " << c.umask << (named ? ", named" : "");
    }
  }
}

TEST(AdaptFile, AFullDiskKeepsTheEarlierCopy) {
  // Through an unnamed and through a named temporary file alike, and
  // before as well as after the first megabytes went to the disk: the
  // failed copy leaves no file of its own behind.
  struct Case {
    std::size_t source, limit;
  };
  for (Case c : {Case{300000, 100000}, Case{20u << 20, 12u << 20}}) {
    for (bool named : {false, true}) {
      SCOPED_TRACE("limit " + std::to_string(c.limit) + (named ? ", named" : ""));
      TempDir dir;
      std::string big = "<?xml\r\n" + kRoot3 + "\r\n" + kRoot3 + "\r\n";
      while (big.size() < c.source) big += "<Rad>3.0 " + std::to_string(big.size()) + "</Rad>\r\n";
      dir.Write("f.xml", big);
      dir.Write("Anpassad_f.xml", "earlier copy");
      // A child with a file-size limit: its writes past the limit fail as on
      // a full disk (the copy itself sees to it that SIGXFSZ does not end it).
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        rlimit limit{c.limit, c.limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        os::testing::ForceNamedTemporaryFiles(named);
        eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
        ::_exit(r.outcome == AdaptOutcome::kFileError && r.error.code == EFBIG &&
                        r.error.path == dir.Path("Anpassad_f.xml")
                    ? 0
                    : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "the child saw a file error" << (named ? ", named" : "");
      EXPECT_EQ(dir.Read("f.xml"), big) << named;
      EXPECT_EQ(dir.Read("Anpassad_f.xml"), "earlier copy") << named;
      EXPECT_EQ(Entries(dir), (std::set<std::string>{"f.xml", "Anpassad_f.xml"})) << named;
    }
  }
}
#endif

TEST(OutcomeText, WordForWordAndWhichOutcomesRebuildTheList) {
  struct Case {
    AdaptOutcome outcome;
    std::string text;
    bool rebuilds;
  } cases[] = {
      {AdaptOutcome::kNothingToDo, "Ingen åtgärd nödvändig för a.xml.", false},
      {AdaptOutcome::kHeaderFailure,
       "Fel på filen som ska anpassas.\nFilen har ändrats efter att den laddats till listan.",
       true},
      {AdaptOutcome::kCopied,
       "En anpassad kopia av filen a.xml har skapats.\nDen nya filen heter Anpassad_a.xml\noch kan "
       "laddas upp på Skatteverkets hemsida.",
       true},
      {AdaptOutcome::kFileError,
       "Fel vid läsning/skrivning av fil.\nKontrollera att du har skrivrättigheter.", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eskd::OutcomeText(c.outcome, "a.xml"), c.text);
    EXPECT_EQ(eskd::RebuildsList(c.outcome), c.rebuilds) << c.text;
  }
}

}  // namespace
