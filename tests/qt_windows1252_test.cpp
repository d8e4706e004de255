#include "qt/qt_windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Windows1252, DecodesEveryRangeOfTheCodePage) {
  struct Case {
    std::string bytes;
    QString text;
  } cases[] = {
      {"556677-8899", QStringLiteral("556677-8899")},
      {"\x80", QString(QChar(0x20AC))},                        // euro sign
      {"\x8A\x9A\x9F", QStringLiteral("\u0160\u0161\u0178")},  // S-caron, s-caron, Y-diaeresis
      {"\x81\x8D\x8F\x90\x9D",
       QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},  // undefined: kept
      {"\xA0\xC5\xE4\xF6\xFF", QStringLiteral("\u00A0\u00C5\u00E4\u00F6\u00FF")},  // as Latin-1
      {std::string("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qt::decodeWindows1252(c.bytes), c.text) << c.text.toStdString();
  }
}

}  // namespace
