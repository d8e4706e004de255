// What each cell of the list shows, for both dialogs: the field of its
// column, decoded as that column's bytes are.
#include "dialog/columns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DialogColumns, EachCellShowsItsFieldDecodedAsItsColumnSays) {
  struct Case {
    const char* what;
    eskd::FileRow row;
    std::string name, org_number, period, status;  // UTF-8
  } cases[] = {
      {"ASCII",
       {"moms.xml", "556677-8899", "201412", "FEL"},
       "moms.xml",
       "556677-8899",
       "201412",
       "FEL"},
      // A name is the system's UTF-8; the file's text is Windows-1252.
      {"letters outside ASCII",
       {"\xC3\xA5r.xml", "55\x80\xE5", "\xC5r", "OK"},
       "\xC3\xA5r.xml",
       "55\xE2\x82\xAC\xC3\xA5",
       "\xC3\x85r",
       "OK"},
      // The same bytes, in a name and in a file: as UTF-8 they are no
      // text, and each byte shows as U+FFFD; as Windows-1252 each is a letter.
      {"bytes that are no UTF-8",
       {"\xFF\xE5\xE2\x82.xml", "\xFF\xE5\xE2\x82", "", ""},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.xml",
       "\xC3\xBF\xC3\xA5\xC3\xA2\xE2\x80\x9A",
       "",
       ""},
      // A surrogate spelt in UTF-8 is no character: three bytes, three U+FFFD.
      {"a surrogate",
       {"\xED\xA0\x80", "", "", ""},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "",
       "",
       ""},
      {"a character past the BMP",
       {"\xF0\x9F\x98\x80.xml", "", "", ""},
       "\xF0\x9F\x98\x80.xml",
       "",
       "",
       ""},
      // The five bytes Windows-1252 leaves undefined keep their C1 value.
      {"undefined in Windows-1252",
       {"", "\x81\x8D\x8F\x90\x9D", "", ""},
       "",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
       "",
       ""},
      {"a NUL byte",
       {std::string("a\0b", 3), std::string("c\0d", 3), "", ""},
       std::string("a\0b", 3),
       std::string("c\0d", 3),
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dialog::CellText(c.row, 0), c.name);
    EXPECT_EQ(dialog::CellText(c.row, 1), c.org_number);
    EXPECT_EQ(dialog::CellText(c.row, 2), c.period);
    EXPECT_EQ(dialog::CellText(c.row, 3), c.status);
    EXPECT_EQ(dialog::CellText(c.row, 4), "");  // past the last column
  }
}

}  // namespace
