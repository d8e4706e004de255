// Reading string values from a Wine registry file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/registry_hive.h"

namespace {

using config::RegistryValueFromHive;

// The name as a caller passes it has single backslashes and SOFTWARE in capitals, while the file
// doubles the backslashes and writes Software. A lookup has to undo the escapes and ignore case
// before it can match.
constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe";

// The first line identifies the file: the case that starts with REGEDIT4 instead gets nothing. The
// body goes in as it stands, so callers write Wine's escapes themselves.
std::string Hive(const std::string& arch, const std::string& body) {
  return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=" + arch + "\n\n" +
         body;
}

const std::string kAppPaths =
    R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe] 1702000000)"
    "\n";
// The same key in the 32-bit view. Under win64 its value is taken before that of kAppPaths; under
// win32 it is not used.
const std::string kWowAppPaths =
    R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe] 1702000000)"
    "\n";

// Two layers of escapes lie over each other: four backslashes in an ordinary C++ literal are two
// in the file and one in the value read. The raw literals of the key lines show the file's text
// directly.
TEST(RegistryValue, ReadsStringValuesAsWineWritesThem) {
  struct Case {
    const char* what;
    std::string hive;
    // Optional, because an empty value gives an empty string, while a missing value or a dword
    // gives nullopt.
    std::optional<std::string> expected;
  } cases[] = {
      {"plain", Hive("win32", kAppPaths + "#time=1da2\n@=\"x\"\n\"BokIni\"=\"C:\\\\Lumo\\\\\"\n"),
       "C:\\Lumo\\"},
      {"key and value names ignore case",
       Hive("win32", R"([software\\MICROSOFT\\windows\\currentversion\\app paths\\lumobok.exe] 1)"
                     "\n\"BOKINI\"=\"C:\\\\x\\\\\"\n"),
       "C:\\x\\"},
      {"expandable string", Hive("win32", kAppPaths + "\"BokIni\"=str(2):\"%ProgramFiles%\\\\\"\n"),
       "%ProgramFiles%\\"},
      {"hex escapes become Windows-1252",
       Hive("win32", kAppPaths + "\"BokIni\"=\"C:\\\\F\\xf6retag\\\\\\x20ac\\\\\"\n"),
       "C:\\F\xF6retag\\\x80\\"},
      {"plain UTF-8 text", Hive("win32", kAppPaths + "\"BokIni\"=\"C:\\\\\xC3\xA5\\\\\"\n"),
       "C:\\\xE5\\"},
      {"characters without an ANSI byte",
       Hive("win32", kAppPaths + "\"BokIni\"=\"C:\\\\\\x4e2d\\\\\"\n"), "C:\\?\\"},
      {"octal and C escapes, quote", Hive("win32", kAppPaths + "\"BokIni\"=\"a\\101\\t\\\"b\"\n"),
       "aA\t\"b"},
      {"text up to the first NUL", Hive("win32", kAppPaths + "\"BokIni\"=\"C:\\\\x\\\\\\0tail\"\n"),
       "C:\\x\\"},
      {"empty value", Hive("win32", kAppPaths + "\"BokIni\"=\"\"\n"), ""},
      {"the last definition wins",
       Hive("win32", kAppPaths + "\"BokIni\"=\"a\"\n\n" + kAppPaths + "\"BokIni\"=\"b\"\n"), "b"},
      {"missing value", Hive("win32", kAppPaths + "\"Other\"=\"a\"\n"), std::nullopt},
      {"missing key",
       Hive("win32", R"([Software\\Other] 1)"
                     "\n\"BokIni\"=\"a\"\n"),
       std::nullopt},
      {"a subkey is another key",
       Hive("win32",
            R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe\\Sub] 1)"
            "\n\"BokIni\"=\"a\"\n"),
       std::nullopt},
      {"dword is not text", Hive("win32", kAppPaths + "\"BokIni\"=dword:00000001\n"), std::nullopt},
      {"hex is not text", Hive("win32", kAppPaths + "\"BokIni\"=hex:43,3a,5c,00\n"), std::nullopt},
      {"win64 reads the 32-bit view first",
       Hive("win64",
            kAppPaths + "\"BokIni\"=\"native\"\n\n" + kWowAppPaths + "\"BokIni\"=\"wow\"\n"),
       "wow"},
      {"win64 falls back to the key as named", Hive("win64", kAppPaths + "\"BokIni\"=\"native\"\n"),
       "native"},
      {"win32 has no 32-bit view", Hive("win32", kWowAppPaths + "\"BokIni\"=\"wow\"\n"),
       std::nullopt},
      {"not a Wine registry file", "REGEDIT4\n\n" + kAppPaths + "\"BokIni\"=\"a\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegistryValueFromHive(c.hive, kKey, "BokIni"), c.expected) << c.what;
  }
}

TEST(RegistryValue, ValueMustFit260BytesWithItsTerminator) {
  std::string fits(259, 'a');
  EXPECT_EQ(RegistryValueFromHive(Hive("win32", kAppPaths + "\"BokIni\"=\"" + fits + "\"\n"), kKey,
                                  "BokIni"),
            fits);
  // 260 letters and the terminator make 261 bytes. The value is then refused whole, not cut to 259
  // bytes as a profile string is.
  EXPECT_EQ(RegistryValueFromHive(Hive("win32", kAppPaths + "\"BokIni\"=\"" + fits + "a\"\n"), kKey,
                                  "BokIni"),
            std::nullopt);
  // Counted in ANSI bytes, after the escapes are decoded.
  std::string escaped;
  // Four characters of file text stand for one byte: 1036 characters decode to 259, so a limit on
  // the undecoded text would refuse a value that fits.
  for (int i = 0; i < 259; ++i) escaped += "\\xe5";
  EXPECT_EQ(RegistryValueFromHive(Hive("win32", kAppPaths + "\"BokIni\"=\"" + escaped + "\"\n"),
                                  kKey, "BokIni"),
            std::string(259, '\xE5'));
}

TEST(RegistryValue, DamagedFilesGiveNothingWorseThanNothing) {
  const std::string good = Hive("win32", kAppPaths + "\"BokIni\"=\"C:\\\\Lumo\\\\\"\n");
  // Every truncation of the file: the value or nothing, never a crash or a
  // value running past the end.
  for (size_t n = 0; n <= good.size(); ++n) {
    auto value = RegistryValueFromHive(good.substr(0, n), kKey, "BokIni");
    EXPECT_TRUE(!value || *value == "C:\\Lumo\\") << n;
  }
  // Three bytes off the end take the newline, the closing quote and half of the last doubled
  // backslash, which leaves an unfinished escape.
  EXPECT_EQ(RegistryValueFromHive(good.substr(0, good.size() - 3), kKey, "BokIni"), std::nullopt);
  std::string garbled = good;
  // Index 40 lies past the 24 bytes of the first line, which stays intact. The key's line starts
  // at 72 and is first hit at 75, the f of Software.
  for (size_t i = 40; i < garbled.size(); i += 7) garbled[i] = static_cast<char>(0x80 + i % 100);
  // Bytes from 0x80 up strewn over the key's line: it names another key.
  EXPECT_EQ(RegistryValueFromHive(garbled, kKey, "BokIni"), std::nullopt);
  // The text stops right after a backslash: neither an escaped character nor the closing quote
  // follows.
  EXPECT_EQ(
      RegistryValueFromHive(Hive("win32", kAppPaths + "\"BokIni\"=\"ends in \\"), kKey, "BokIni"),
      std::nullopt);
  EXPECT_EQ(RegistryValueFromHive("", kKey, "BokIni"), std::nullopt);
}

}  // namespace
