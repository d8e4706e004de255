// vorant-cli as scripts see it: its output bytes and its exit codes.
#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "tests/fixture.h"

namespace {

using testing_fixture::EskdFile;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

const std::string kCli = VORANT_CLI;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TEST(EscapeField, EscapesBackslashTabLfCrOnly) {
  EXPECT_EQ(cli::EscapeField("a\\b\tc\nd\re\xFF"), "a\\\\b\\tc\\nd\\re\xFF");
  EXPECT_EQ(cli::EscapeField(""), "");
}

TEST(CliList, PrintsRowsInListOrderAsEscapedTsv) {
  TempDir dir;
  dir.Write("b.xml", EskdFile("6.0", "556677-8899", "201412"));
  dir.Write("A\tb\\c.xml", EskdFile("3.0", "112233-4455", "201412"));
  dir.Write("n.xml", "not eskd\r\n");
  auto r = RunCommand(kCli + " list " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "A\\tb\\\\c.xml\t112233-4455\t201412\tFEL\n"
            "b.xml\t556677-8899\t201412\tOK\n");
  EXPECT_EQ(r.err, "");

  r = RunCommand(kCli + " list --orgnr ' 556 ' " + Quote(dir.path()));
  EXPECT_EQ(r.out, "b.xml\t556677-8899\t201412\tOK\n");
}

TEST(CliList, ErrorsAndUsage) {
  TempDir dir;
  struct Case {
    std::string args;
    int exit_code;
    std::string err_has;
  } cases[] = {
      {"list " + Quote(dir.Path("missing")), 1, "mappen finns inte"},
      {"list --orgnr 123456789012 " + Quote(dir.path()), 2, "högst 11 tecken"},
      {"list --orgnr", 2, "Användning"},
      {"list --bogus " + Quote(dir.path()), 2, "okänd flagga"},
      {"list a b", 2, "högst en mapp"},
      {"", 2, "Användning"},
      {"frobnicate", 2, "okänt kommando"},
  };
  for (const Case& c : cases) {
    auto r = RunCommand(kCli + " " + c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // Eleven characters are fine, counted as characters, not bytes.
  EXPECT_EQ(RunCommand(kCli + " list --orgnr 'ÅÄÖåäö12345' " + Quote(dir.path())).exit_code, 0);
}

TEST(Cli, HelpAndVersion) {
  auto r = RunCommand(kCli + " --version");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "vorant-cli 2.0.0.1\n");
  r = RunCommand(kCli + " --help");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("vorant-cli list"), std::string::npos);
}

}  // namespace
