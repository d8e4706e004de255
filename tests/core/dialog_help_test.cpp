/*
 * Checks how text is broken into lines and how the finished help text looks. Width is measured in
 * characters, not bytes, because the Swedish letters take two bytes in UTF-8. The help text is
 * split at its line breaks, its longest line is held between two bounds, and the names it must
 * mention are searched for.
 */
#include "dialog/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "eskd/summary.h"
#include "text/windows1252.h"

namespace {

std::size_t Chars(std::string_view s) {
  std::size_t n = 0;
  // NextCodePoint moves i past one character, so the loop header steps the count alone.
  for (std::size_t i = 0; i < s.size(); ++n) text::NextCodePoint(s, i);
  return n;
}

TEST(WrapLines, BreaksLongLinesAtSpacesCountingCharacters) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  } cases[] = {
      {"", 10, ""},
      {"kort rad", 10, "kort rad"},
      {"ett två tre fyra", 7, "ett två\ntre\nfyra"},  // "två" is 3 characters, 4 bytes
      {"åäö åäö åäö", 7, "åäö åäö\nåäö"},
      {"a\n\nb c d", 3, "a\n\nb c\nd"},  // line breaks and empty lines stay
      {"Anpassad_moms_201412_556677-8899.xml är klar", 10,
       "Anpassad_moms_201412_556677-8899.xml\när klar"},  // a long word stays whole
  };
  for (const Case& c : cases) EXPECT_EQ(dialog::WrapLines(c.in, c.max), c.out) << c.in;
}

TEST(HelpText, IsSwedishProseInLinesOfAReadableWidth) {
  const std::string& help = dialog::HelpText();
  std::size_t lines = 0, longest = 0;
  // With <= the text after the last line break counts as a line too, even when empty; start then
  // becomes size + 1 and the loop ends.
  for (std::size_t start = 0; start <= help.size(); ++lines) {
    std::size_t end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    longest = std::max(longest, Chars(std::string_view(help).substr(start, end - start)));
    start = end + 1;
  }
  EXPECT_LE(longest, dialog::kHelpLineChars);
  EXPECT_GE(longest, dialog::kHelpLineChars - 10);  // the lines are filled, not chopped short
  EXPECT_GT(lines, 10u);
  for (const char* names : {"Bläddra...", "Anpassa eSKD-fil", "Anpassad_<filnamn>", "FEL"}) {
    EXPECT_NE(help.find(names), std::string::npos) << names;
  }
  // The period named is the one the list shows.
  EXPECT_NE(help.find("perioden " + std::string(eskd::kWantedPeriod) + ")"), std::string::npos);
}

}  // namespace
