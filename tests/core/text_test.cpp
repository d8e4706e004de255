// The one conversion between UTF-8 and UTF-16: the program's names and
// messages meet the Windows W functions through it, broken input included.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/windows1252.h"

namespace {

using namespace std::string_literals;

struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
  std::string back;  // the UTF-8 that the UTF-16 gives again
};

// Each byte that starts no valid UTF-8 sequence becomes one U+FFFD.
const Utf8Case kUtf8Cases[] = {
    {"Łódź 😀", u"Łódź \xD83D\xDE00", "Łódź 😀"},
    {"a\0b"s, u"a\0b"s, "a\0b"s},                               // NUL is a character like any other
    {"\xEF\xBF\xBF", u"\xFFFF", "\xEF\xBF\xBF"},                // the last unit on its own
    {"\xF0\x90\x80\x80", u"\xD800\xDC00", "\xF0\x90\x80\x80"},  // the first pair
    {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},  // the last character
    {"\xE5x", u"\xFFFDx", "\xEF\xBF\xBDx"},                     // a Windows-1252 "å"
    {"\x80", u"\xFFFD", "\xEF\xBF\xBD"},                        // a lone continuation
    {"a\xE2\x82", u"a\xFFFD\xFFFD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut off at the end
    {"\xC0\xAF", u"\xFFFD\xFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // overlong "/"
    {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
};

TEST(Utf16, FromUtf8ReplacesEachBrokenByte) {
  for (const Utf8Case& c : kUtf8Cases) {
    EXPECT_EQ(text::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(text::Utf16ToUtf8(c.utf16), c.back) << c.utf8;
#ifdef _WIN32
    // The W functions' form is the same conversion.
    const std::wstring wide(c.utf16.begin(), c.utf16.end());
    EXPECT_EQ(text::Utf8ToWide(c.utf8), wide) << c.utf8;
    EXPECT_EQ(text::WideToUtf8(wide), c.back) << c.utf8;
#endif
  }
}

// Names from the system may hold surrogates that pair with nothing: each
// becomes U+FFFD, and what follows is kept.
TEST(Utf16, ToUtf8ReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {u"a\xD800"s, "a\xEF\xBF\xBD"},  // a high one at the end
      {u"\xD800"s
       u"a",
       "\xEF\xBF\xBD"s
       "a"},  // a high one before no low one
      {u"\xDC00"s
       u"a",
       "\xEF\xBF\xBD"s
       "a"},                                                     // a low one alone
      {u"\xDC00\xD800"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},            // the pair reversed
      {u"\xD800\xD800\xDC00"s, "\xEF\xBF\xBD\xF0\x90\x80\x80"},  // the second one pairs
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
#ifdef _WIN32
    EXPECT_EQ(text::WideToUtf8(std::wstring(c.utf16.begin(), c.utf16.end())), c.utf8) << c.utf8;
#endif
  }
}

}  // namespace
