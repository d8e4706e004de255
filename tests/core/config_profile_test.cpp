// Profile (.ini) reading as Windows reads an ANSI profile file.
#include <gtest/gtest.h>

#include <string>

#include "config/profile.h"

namespace {

using config::ProfileStringFromText;

// Every row asks for Path in section Company. The expected text is raw Windows-1252, so \xE5 comes
// back as that one byte, and an empty string stands both for a missing entry and for an empty
// value.
TEST(ProfileString, FindsKeyOfSectionAsWindowsReadsIt) {
  struct Case {
    const char* what;
    // A std::string, since a text may hold a NUL byte, where a char pointer would end.
    std::string text;
    std::string expected;
  } cases[] = {
      {"plain", "[Company]\nPath=D:\\Data\\Firma\n", "D:\\Data\\Firma"},
      {"names ignore case", "[COMPANY]\r\npATH=D:\\x\r\n", "D:\\x"},
      {"Windows-1252 letters fold too", "[Company]\n\xC5r=1\nPath=\xE5\n", "\xE5"},
      {"blanks around key and value", "  [Company]  \n \t Path \t=  D:\\A B \t\r\n", "D:\\A B"},
      {"first key wins", "[Company]\nPath=first\nPath=second\n", "first"},
      {"first section wins", "[Company]\nName=x\n[Company]\nPath=second\n", ""},
      {"other sections are not searched", "[Other]\nPath=no\n[Company]\nPath=yes\n", "yes"},
      {"key before any section", "Path=no\n[Company]\n", ""},
      {"missing section", "[Other]\nPath=no\n", ""},
      {"missing key", "[Company]\nName=Lumo\n", ""},
      {"key without =", "[Company]\nPath\nPath=later\n", ""},
      {"empty value", "[Company]\nPath=\n", ""},
      {"double quotes removed once", "[Company]\nPath=\"\"D:\\x\"\"\n", "\"D:\\x\""},
      {"single quotes removed", "[Company]\nPath='D:\\x'\n", "D:\\x"},
      {"blanks inside quotes kept", "[Company]\nPath=\" D:\\x \"\n", " D:\\x "},
      {"unmatched quotes kept", "[Company]\nPath=\"D:\\x'\n", "\"D:\\x'"},
      {"a lone quote kept", "[Company]\nPath=\"\n", "\""},
      {"comment lines", "[Company]\n;Path=no\n  ;Path=no\nPath=yes\n", "yes"},
      {"header without ] is a key line", "[Company]\n[Path=x\nPath=yes\n", "yes"},
      {"section name up to the last ]", "[Com]pany]\nPath=no\n[Company] ;c\nPath=yes\n", "yes"},
      {"= inside the value", "[Company]\nPath=a=b\n", "a=b"},
      {"CR alone ends a line", "[Company]\rPath=D:\\x\r", "D:\\x"},
      {"no final line end", "[Company]\nPath=D:\\x", "D:\\x"},
      {"value ends at NUL", std::string("[Company]\nPath=D:\\x\0yz\n", 20), "D:\\x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileStringFromText(c.text, "Company", "Path"), c.expected) << c.what;
  }
}

TEST(ProfileString, CutsTo259BytesAfterRemovingQuotes) {
  std::string long_path = "D:\\" + std::string(300, 'a');
  EXPECT_EQ(ProfileStringFromText("[Company]\nPath=" + long_path + "\n", "Company", "Path"),
            long_path.substr(0, 259));
  std::string exact(259, 'b');
  // With its quotes the raw value is 261 bytes. Cut before the quotes are removed, it would be an
  // opening quote and 258 letters, and an unmatched quote stays.
  EXPECT_EQ(ProfileStringFromText("[Company]\nPath=\"" + exact + "\"\n", "Company", "Path"), exact);
}

TEST(ProfileString, BinaryTextGivesNothingWorseThanEmpty) {
  std::string binary;
  // 131 is odd, so 256 steps in a row give all 256 byte values once, NUL, line ends, brackets and
  // = among them. 4096 bytes are 16 such runs.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
  // Neighbouring bytes differ by 131 modulo 256, while C lies 232 after [, so the header cannot
  // turn up by chance.
  EXPECT_EQ(ProfileStringFromText(binary, "Company", "Path"), "");
  EXPECT_EQ(ProfileStringFromText("", "Company", "Path"), "");
  // Garbage around a real entry does not hide it.
  EXPECT_EQ(ProfileStringFromText(binary + "\n[Company]\nPath=x\n" + binary, "Company", "Path"),
            "x");
}

}  // namespace
