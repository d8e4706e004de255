// The settings of a Wine prefix: fake prefixes laid out in temporary
// folders, read through the real settings source and through vorant-cli.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "config/default_folder.h"
#include "config/wine_prefix_source.h"
#include "tests/support/fixture.h"

namespace {

using testing_fixture::EskdFile;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

const std::string kAppPathsKey =
    R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe] 1702000000)"
    "\n";

// A prefix as wineboot leaves it: system.reg, drive_c with its Windows
// folder, and dosdevices/c: pointing at drive_c.
class FakePrefix {
 public:
  // The members are set up before the body runs, so Registry can already use arch_ here. It leaves
  // a system.reg with a header and no keys, which is the state of a prefix where nothing is
  // installed.
  explicit FakePrefix(std::string arch = "win32") : arch_(std::move(arch)) {
    root.MakeDir("drive_c/windows");
    root.MakeDir("dosdevices");
    // The target is relative to dosdevices, so the link still works after the command line test
    // renames the whole prefix to .wine.
    EXPECT_EQ(::symlink("../drive_c", root.Path("dosdevices/c:").c_str()), 0);
    Registry("");
  }

  // Takes the keys of the whole file, header excluded. A test that needs two keys passes both in
  // one call.
  void Registry(const std::string& keys) const {
    root.Write("system.reg",
               "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=" + arch_ +
                   "\n\n" + keys);
  }
  // The App Paths entry with "BokIni" as Wine writes it (escapes included).
  void BokIni(const std::string& escaped_value) const {
    // The value goes between the quotes unchanged, so callers double the backslashes, most simply
    // in a raw literal.
    Registry(kAppPathsKey + "#time=1da2b3c4d5e6f70\n\"BokIni\"=\"" + escaped_value + "\"\n");
  }
  // Joins text without looking at the disk: the caller gives the spelling the folder has there, or
  // the one a missing path is expected to get.
  std::string C(const std::string& native_below_drive_c) const {
    return root.Path("drive_c/" + native_below_drive_c);
  }
  // The source looks at the files when asked, so one made before a file is written still finds it;
  // the tests rely on this when they add a profile later.
  config::WinePrefixSource Source() const { return {root.path(), home.path()}; }

  // Two separate folders, so that a result that fell back to the home folder cannot be mistaken
  // for one inside the prefix.
  TempDir root;
  TempDir home;

 private:
  std::string arch_;
};

// The path runs from BokIni in the registry to the LumoBok.ini in the folder it names, from there
// to Path under Company, and on to the eSKD folder below that.
TEST(WinePrefix, FindsTheFolderOfAPrefixAsTheAccountingProgramLeavesIt) {
  FakePrefix prefix;
  prefix.BokIni(R"(C:\\Program Files\\LumoBok\\)");
  // "C:\LumoData\Företag" in Windows-1252; the folder's name on disk is UTF-8.
  prefix.root.Write("drive_c/Program Files/LumoBok/LumoBok.ini",
                    "[Company]\r\nName=F\xF6retaget AB\r\nPath=C:\\LumoData\\F\xF6retag\r\n");
  prefix.root.MakeDir("drive_c/LumoData/Företag/eSKD");
  auto source = prefix.Source();
  // The Windows path keeps its Windows-1252 byte F6 for ö; the native path two lines down has the
  // UTF-8 name from the disk.
  EXPECT_EQ(config::GetAppPathsFolder(source), "C:\\LumoData\\F\xF6retag\\eSKD");
  // The Windows folder holds no profile yet, so this stage gives nothing and DefaultFolder uses
  // the App Paths result.
  EXPECT_EQ(config::GetWindowsIniFolder(source), "");
  EXPECT_EQ(config::DefaultFolder(source), prefix.C("LumoData/Företag/eSKD"));

  // The Windows folder's profile wins, matched ignoring case everywhere.
  prefix.root.Write("drive_c/windows/LUMOBOK.INI",
                    "[COMPANY]\r\npath = c:\\lumodata\\F\xD6RETAG\r\n");
  // D6 is the capital of F6 in Windows-1252 and matches the ö on disk. The result keeps the
  // profile's spelling and gets ESKD in capitals, while the native path below shows the spelling
  // on disk.
  EXPECT_EQ(config::GetWindowsIniFolder(source), "c:\\lumodata\\F\xD6RETAG\\ESKD");
  EXPECT_EQ(config::DefaultFolder(source), prefix.C("LumoData/Företag/eSKD"));
}

TEST(WinePrefix, ReadsTheRegistryFile) {
  FakePrefix win64("win64");
  // Both views hold a value, and they differ, so the result tells which one was read.
  win64.Registry(
      kAppPathsKey + "\"BokIni\"=\"C:\\\\64\\\\\"\n\n" +
      R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe] 1)"
      "\n\"BokIni\"=\"C:\\\\Program Files (x86)\\\\Lumo\\xe5\\\\\"\n");
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe";
  EXPECT_EQ(win64.Source().RegistryValue(key, "BokIni"), "C:\\Program Files (x86)\\Lumo\xE5\\");

  FakePrefix prefix;
  EXPECT_EQ(prefix.Source().RegistryValue(key, "BokIni"), std::nullopt);
  std::filesystem::remove(prefix.root.Path("system.reg"));
  EXPECT_EQ(prefix.Source().RegistryValue(key, "BokIni"), std::nullopt);
  // The file breaks off inside the value, as if it were being written: the unfinished C:\Pr must
  // not come back as a path.
  prefix.root.Write("system.reg",
                    "WINE REGISTRY Version 2\n\n" + kAppPathsKey + "\"BokIni\"=\"C:\\\\Pr");
  EXPECT_EQ(prefix.Source().RegistryValue(key, "BokIni"), std::nullopt);
}

TEST(WinePrefix, ReadsProfileFilesByBareNameAndByPath) {
  FakePrefix prefix;
  prefix.root.Write("drive_c/windows/LumoBok.INI", "[Company]\nPath=D:\\Bok\n");
  prefix.root.Write("drive_c/Prog/LUMOBOK.ini", "[Company]\nPath=D:\\Prog\n");
  std::string binary;
  // 37 is odd, so the 2048 bytes run through all 256 values eight times.
  for (int i = 0; i < 2048; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
  prefix.root.Write("drive_c/windows/lumofor.ini", binary);
  prefix.root.MakeDir("drive_c/windows/folder.ini");
  auto source = prefix.Source();
  struct Case {
    // A bare name is looked up in the Windows folder, and a full path through its drive.
    // Prog\LumoBok.ini is neither and gives nothing, although that file exists under drive_c. The
    // long path has 8 + 250 + 4 + 11 = 273 characters; resolving its .. before counting would lead
    // to an existing profile.
    std::string file, expected;
  } cases[] = {
      {"lumobok.ini", "D:\\Bok"},
      {"C:\\prog\\LumoBok.ini", "D:\\Prog"},
      {"c:/PROG/lumobok.INI", "D:\\Prog"},
      {"lumofor.ini", ""},  // binary
      {"folder.ini", ""},
      {"missing.ini", ""},
      {"C:\\Missing\\LumoBok.ini", ""},
      {"Prog\\LumoBok.ini", ""},
      {"C:\\prog\\" + std::string(250, '.') + "\\..\\LumoBok.ini", ""},  // 260 characters or more
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source.ProfileString(c.file, "Company", "Path"), c.expected) << c.file;
  }
}

TEST(WinePrefix, MapsWindowsPathsThroughDosdevices) {
  FakePrefix prefix;
  TempDir other_drive;
  other_drive.MakeDir("Data");
  // An ASSERT, since the D: row means nothing without this link. The expected path lies in the
  // linked folder itself, not below dosdevices.
  ASSERT_EQ(::symlink(other_drive.path().c_str(), prefix.root.Path("dosdevices/d:").c_str()), 0);
  prefix.root.MakeDir("drive_c/LumoData/Firma/eSKD");
  prefix.root.Write("drive_c/Files/ESKD", "a file");
  auto source = prefix.Source();

  struct Case {
    // A path that does not exist still maps: the parts found take the spelling on disk and the
    // rest stays as written, so C:\LUMODATA\Ny\Sub becomes LumoData/Ny/Sub. Without a drive letter
    // the path comes back unchanged. A trailing backslash asks for a folder, so a file fails
    // there.
    std::string windows_path, native;
    bool exists;
  } cases[] = {
      {"C:\\", prefix.root.Path("drive_c"), true},
      {"c:\\lumodata\\FIRMA\\eskd", prefix.C("LumoData/Firma/eSKD"), true},
      {"C:/LumoData//Firma\\.\\x\\..\\eSKD", prefix.C("LumoData/Firma/eSKD"), true},
      {"C:\\LumoData\\Firma\\", prefix.C("LumoData/Firma"), true},
      {"C:\\LUMODATA\\Ny\\Sub", prefix.C("LumoData/Ny/Sub"), false},
      {"C:\\F\xF6retag", prefix.C("Företag"), false},
      {"C:\\Files\\eskd", prefix.C("Files/ESKD"), true},  // a file counts
      {"C:\\Files\\ESKD\\", prefix.C("Files/ESKD"), false},
      {"D:\\data", other_drive.Path("Data"), true},
      {"E:\\x", prefix.root.Path("dosdevices/e:/x"), false},
      {"\\\\server\\share", "\\\\server\\share", false},
      {"LumoData", "LumoData", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source.NativePath(c.windows_path), c.native) << c.windows_path;
    EXPECT_EQ(source.PathExists(c.windows_path), c.exists) << c.windows_path;
  }
}

TEST(WinePrefix, PathsOf260CharactersOrMoreDoNotExist) {
  FakePrefix prefix;
  // P has 255 characters and exists, and so does P + "\ESKD" on disk; its
  // 260 characters are too many, so the bare folder is used.
  std::string windows = "C:";
  std::string native = "";
  while (windows.size() < 255) {
    // Starting from the 2 characters of C:, four parts of 50 letters and their backslashes give
    // 206; the last part has 48, and 206 + 49 = 255.
    std::string part(std::min<size_t>(50, 255 - windows.size() - 1), 'p');
    windows += "\\" + part;
    native += (native.empty() ? "" : "/") + part;
  }
  ASSERT_EQ(windows.size(), 255u);
  // Both folders are made on disk, so the refusal of ESKD can come from the length alone. The
  // limit counts the Windows path, not the native one.
  prefix.root.MakeDir("drive_c/" + native + "/ESKD");
  prefix.root.MakeDir("drive_c/" + native + "/ESK");
  prefix.root.Write("drive_c/windows/lumobok.ini", "[Company]\nPath=" + windows + "\n");
  auto source = prefix.Source();
  EXPECT_TRUE(source.PathExists(windows));
  EXPECT_TRUE(source.PathExists(windows + "\\ESK"));  // 259 characters: looked at
  EXPECT_FALSE(source.PathExists(windows + "\\ESKD"));
  EXPECT_EQ(config::GetWindowsIniFolder(source), windows);
  EXPECT_EQ(config::DefaultFolder(source), prefix.C(native));
}

TEST(WinePrefix, FileAtEskdIsTakenAsTheFolder) {
  FakePrefix prefix;
  prefix.root.Write("drive_c/Data/Firma/ESKD", "not a folder");
  // The other profile name this stage reads; the tests above use lumobok.ini.
  prefix.root.Write("drive_c/windows/lumofor.ini", "[Company]\nPath=C:\\Data\\Firma\n");
  EXPECT_EQ(config::GetWindowsIniFolder(prefix.Source()), "C:\\Data\\Firma\\ESKD");
}

TEST(WinePrefix, WithoutAPrefixTheHomeFolderAndNothingCreated) {
  TempDir home;
  // Below the home folder, so the check for an empty home also catches a prefix created at this
  // path.
  std::string missing = home.Path("no-prefix");
  config::WinePrefixSource source(missing, home.path());
  EXPECT_EQ(config::DefaultFolder(source), home.path());
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));

  // A prefix without a drive C: the home folder stands for "C:\".
  FakePrefix prefix;
  // Only the link goes and drive_c stays, which shows that C: is found through dosdevices and not
  // by the folder's name.
  std::filesystem::remove(prefix.root.Path("dosdevices/c:"));
  EXPECT_EQ(config::DefaultFolder(prefix.Source()), prefix.home.path());
}

using testing_fixture::Quote;

TEST(WinePrefixCli, DefaultFolderAndListWithoutFolder) {
  FakePrefix prefix;
  prefix.BokIni(R"(C:\\Program Files\\LumoBok\\)");
  prefix.root.Write("drive_c/Program Files/LumoBok/LumoBok.ini",
                    "[Company]\nPath=C:\\LumoData\\Firma\n");
  prefix.root.Write("drive_c/LumoData/Firma/eSKD/moms.xml",
                    EskdFile("3.0", "556677-8899", "201412"));
  // Assignments in front of a command hold for that one command, so the test's own environment
  // stays as it is.
  std::string env =
      "WINEPREFIX=" + Quote(prefix.root.path()) + " HOME=" + Quote(prefix.home.path()) + " ";

  auto r = RunCommand(env + VORANT_CLI " default-folder");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, prefix.C("LumoData/Firma/eSKD") + "\n");
  r = RunCommand(env + VORANT_CLI " list");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "moms.xml\t556677-8899\t201412\tFEL\n");

  // An empty WINEPREFIX means the prefix in the home folder.
  std::filesystem::rename(prefix.root.path(), prefix.home.Path(".wine"));
  r = RunCommand("WINEPREFIX= HOME=" + Quote(prefix.home.path()) +
                 " " VORANT_CLI " default-folder");
  EXPECT_EQ(r.out, prefix.home.Path(".wine/drive_c/LumoData/Firma/eSKD") + "\n");
  // Moved back so that prefix.root names an existing folder again when the fixture goes.
  std::filesystem::rename(prefix.home.Path(".wine"), prefix.root.path());
}

TEST(WinePrefixCli, WithoutAPrefixPrintsHomeAndCreatesNothing) {
  TempDir home;
  std::string env =
      "WINEPREFIX=" + Quote(home.Path("missing")) + " HOME=" + Quote(home.path()) + " ";
  auto r = RunCommand(env + VORANT_CLI " default-folder");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, home.path() + "\n");
  // Unset is a case of its own beside the empty value and the missing folder; a WINEPREFIX of
  // whoever runs the tests must not leak in.
  r = RunCommand("unset WINEPREFIX; HOME=" + Quote(home.path()) + " " VORANT_CLI " default-folder");
  EXPECT_EQ(r.out, home.path() + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
