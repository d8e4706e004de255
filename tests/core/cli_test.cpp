// vorant-cli as scripts see it: its output bytes and its exit codes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cli/commands.h"
#include "tests/support/fixture.h"

namespace {

using testing_fixture::EskdFile;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

const std::string kCli = VORANT_CLI;

using testing_fixture::Quote;

TEST(EscapeField, EscapesBackslashTabLfCrOnly) {
  EXPECT_EQ(cli::EscapeField("a\\b\tc\nd\re\xFF"), "a\\\\b\\tc\\nd\\re\xFF");
  EXPECT_EQ(cli::EscapeField(""), "");
  // At either end, side by side, and nothing to escape at all.
  EXPECT_EQ(cli::EscapeField("\\"), "\\\\");
  EXPECT_EQ(cli::EscapeField("\t\n\r\\x\r"), "\\t\\n\\r\\\\x\\r");
  EXPECT_EQ(cli::EscapeField("moms_201412 \xC3\xA5.xml"), "moms_201412 \xC3\xA5.xml");
}

TEST(CliList, PrintsRowsInListOrderAsEscapedTsv) {
  TempDir dir;
  dir.Write("b.xml", EskdFile("6.0", "556677-8899", "201412"));
#ifdef _WIN32
  // No Windows name holds a TAB or a backslash.
  const std::string odd = "A b.xml", escaped = "A b.xml";
#else
  const std::string odd = "A\tb\\c.xml", escaped = "A\\tb\\\\c.xml";
#endif
  dir.Write(odd, EskdFile("3.0", "112233-4455", "201412"));
  dir.Write("n.xml", "not eskd\r\n");
  auto r = RunCommand(kCli + " list " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, escaped +
                       "\t112233-4455\t201412\tFEL\n"
                       "b.xml\t556677-8899\t201412\tOK\n");
  EXPECT_EQ(r.err, "");

  r = RunCommand(kCli + " list --orgnr " + Quote(" 556 ") + " " + Quote(dir.path()));
  EXPECT_EQ(r.out, "b.xml\t556677-8899\t201412\tOK\n");
}

#ifndef _WIN32
// The dialogs show such a name with U+FFFD; a script gets its bytes.
TEST(CliList, WritesANameThatIsNoUtf8AsItsBytes) {
  TempDir dir;
  const std::string name = "\xFF\xE5\xE2\x82.xml";
  dir.Write(name, EskdFile("3.0", "556677-8899", "201412"));
  auto r = RunCommand(kCli + " list " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, name + "\t556677-8899\t201412\tFEL\n");
}

TEST(CliList, OrdersRowsAsTheUsersCollationDoes) {
  TempDir dir;
  for (const char* name : {"Örn.xml", "zeta.xml", "Åkeri.xml", "Bok.xml", "Älv.xml", "apel.xml"}) {
    dir.Write(name, EskdFile("6.0", "556677-8899", "201412"));
  }
  struct Case {
    const char* environment;
    std::string names;
  } cases[] = {
      // Bytes with ASCII letters folded: "Ä" (C3 84) before "Å" (C3 85).
      {"LC_ALL=C", "apel.xml Bok.xml zeta.xml Älv.xml Åkeri.xml Örn.xml "},
      // The collation comes from LC_COLLATE, as `ls` takes it.
      {"LC_ALL= LANG=C LC_COLLATE=sv_SE.UTF-8",
       "apel.xml Bok.xml zeta.xml Åkeri.xml Älv.xml Örn.xml "},
      {"LC_ALL=sv_SE.UTF-8", "apel.xml Bok.xml zeta.xml Åkeri.xml Älv.xml Örn.xml "},
  };
  const std::string saved = std::setlocale(LC_COLLATE, nullptr);
  const bool swedish = std::setlocale(LC_COLLATE, "sv_SE.UTF-8") != nullptr;
  std::setlocale(LC_COLLATE, saved.c_str());
  for (const Case& c : cases) {
    if (!swedish && std::string(c.environment).find("sv_SE") != std::string::npos) continue;
    auto r =
        RunCommand(std::string("env ") + c.environment + " " + kCli + " list " + Quote(dir.path()));
    std::string names;
    for (std::size_t start = 0; start < r.out.size(); start = r.out.find('\n', start) + 1) {
      names += r.out.substr(start, r.out.find('\t', start) - start) + " ";
    }
    EXPECT_EQ(names, c.names) << c.environment;
  }
  if (!swedish) GTEST_SKIP() << "no sv_SE.UTF-8 locale (scripts/install-deps.sh generates it)";
}
#endif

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
  EXPECT_EQ(RunCommand(kCli + " list --orgnr " + Quote("ÅÄÖåäö12345") + " " + Quote(dir.path()))
                .exit_code,
            0);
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

namespace {

using testing_fixture::EskdFile;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

TEST(CliAdapt, AdaptsNamedFilesAndReportsEachOutcome) {
  TempDir dir;
  dir.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  dir.Write("b.xml", EskdFile("6.0", "556677-8899", "201412"));
  dir.Write("c.txt", EskdFile("3.0", "556677-8899", "201412"));
  struct Case {
    std::string files;
    int exit_code;
    std::string out;
    std::string err_has;
  } cases[] = {
      {"a.xml", 0,
       "En anpassad kopia av filen a.xml har skapats.\nDen nya filen heter Anpassad_a.xml\noch kan "
       "laddas upp på Skatteverkets hemsida.\n",
       ""},
      {"b.xml", 0, "Ingen åtgärd nödvändig för b.xml.\n", ""},
      {"c.txt", 1, "", "finns inte i listan"},
      {"missing.xml b.xml", 1, "Ingen åtgärd nödvändig för b.xml.\n", "missing.xml finns inte"},
  };
  for (const Case& c : cases) {
    std::string args;
    std::string files = c.files;
    for (std::size_t at = 0; at < files.size();) {
      std::size_t sp = files.find(' ', at);
      if (sp == std::string::npos) sp = files.size();
      args += " " + Quote(dir.Path(files.substr(at, sp - at)));
      at = sp + 1;
    }
    auto r = RunCommand(kCli + " adapt" + args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.files << r.err;
    EXPECT_EQ(r.out, c.out) << c.files;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.files << r.err;
  }
  // The copy is listed as OK beside its FEL source.
  auto r = RunCommand(kCli + " list " + Quote(dir.path()));
  EXPECT_EQ(r.out,
            "a.xml\t556677-8899\t201412\tFEL\n"
            "Anpassad_a.xml\t556677-8899\t201412\tOK\n"
            "b.xml\t556677-8899\t201412\tOK\n");
}

TEST(CliAdapt, AllAdaptsEveryFelRowAndFailsWhenOneFails) {
  TempDir dir;
  dir.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  dir.Write("b.xml", EskdFile("3.0", "112233-4455", "201412"));
  dir.Write("c.xml", EskdFile("6.0", "112233-4455", "201412"));
  dir.MakeDir("Anpassad_b.xml");  // b cannot be adapted
  auto r = RunCommand(kCli + " adapt --all " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(dir.Exists("Anpassad_a.xml"));
  EXPECT_FALSE(dir.Exists("Anpassad_c.xml"));
  // Success on standard output, failure on standard error, naming the
  // target where the copy failed.
  EXPECT_NE(r.out.find("Anpassad_a.xml"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Fel vid"), std::string::npos) << r.out;
  // Each failure line names its file: the source the outcome is of, then
  // the target where the copy failed.
  EXPECT_NE(r.err.find(dir.Path("b.xml") + ": Fel vid läsning/skrivning av fil."),
            std::string::npos)
      << r.err;
  // A folder in the target's place is told in the same words on every system.
  EXPECT_NE(r.err.find(dir.Path("Anpassad_b.xml") + " (en mapp, ingen fil)"), std::string::npos)
      << r.err;

  dir.Remove("Anpassad_b.xml");
  r = RunCommand(kCli + " adapt --all " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(dir.Exists("Anpassad_b.xml"));

  EXPECT_EQ(RunCommand(kCli + " adapt").exit_code, 2);
  EXPECT_EQ(RunCommand(kCli + " adapt --all " + Quote(dir.Path("missing"))).exit_code, 1);
}

}  // namespace

namespace {

using testing_fixture::EskdFile;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

#ifndef _WIN32
// A result that cannot be written is a failure, whatever the command.
TEST(CliOutput, AFailedWriteToStandardOutputFails) {
  TempDir dir;
  dir.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  for (std::string args :
       {"adapt --all " + Quote(dir.path()), "list " + Quote(dir.path()),
        std::string("default-folder"), std::string("--help"), std::string("--version")}) {
    auto r = RunCommand("(" + kCli + " " + args + " > /dev/full)");
    EXPECT_EQ(r.exit_code, 1) << args;
    EXPECT_NE(r.err.find("kunde inte skriva"), std::string::npos) << args << ": " << r.err;
  }
}
#endif

TEST(CliArguments, DoubleDashEndsTheOptionsOfEveryCommand) {
  TempDir dir;
  dir.Write("-x/a.xml", EskdFile("3.0", "556677-8899", "201412"));
  auto r = testing_fixture::RunCommandIn(dir.path(), kCli + " list -- -x");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "a.xml\t556677-8899\t201412\tFEL\n");

  r = testing_fixture::RunCommandIn(dir.Path("-x"), kCli + " adapt -- a.xml");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(dir.Exists("-x/Anpassad_a.xml"));

  EXPECT_EQ(RunCommand(kCli + " default-folder --").exit_code, 0);
  // Options come first: after an operand, a word with "-" is an operand.
  r = RunCommand(kCli + " list " + Quote(dir.path()) + " --orgnr 5");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("högst en mapp"), std::string::npos) << r.err;
}

// --orgnr compares in the files' code page, as the dialog's field does.
TEST(CliList, OrgNrIsComparedAsWindows1252) {
  TempDir dir;
  dir.Write("e.xml", EskdFile("6.0",
                              "\xE9"
                              "56677-8899",
                              "201412"));
  dir.Write("n.xml", EskdFile("6.0", "556677-8899", "201412"));
  struct Case {
    std::string typed, out;
  } cases[] = {
      {"é",
       "e.xml\t\xE9"
       "56677-8899\t201412\tOK\n"},
      {" é5 ",
       "e.xml\t\xE9"
       "56677-8899\t201412\tOK\n"},
      {"Ł", ""},  // no Windows-1252 byte: nothing begins with it
      {"5", "n.xml\t556677-8899\t201412\tOK\n"},
  };
  for (const Case& c : cases) {
    auto r = RunCommand(kCli + " list --orgnr " + Quote(c.typed) + " " + Quote(dir.path()));
    EXPECT_EQ(r.exit_code, 0) << c.typed << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.typed;
  }
}

}  // namespace
