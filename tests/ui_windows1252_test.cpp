#include "ui/windows1252.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string bytes;
  QString text;
};

TEST(Windows1252, DecodesEveryRangeOfTheCodePage) {
  const Case cases[] = {
      {"556677-8899", QStringLiteral("556677-8899")},
      {"\x80", QString(QChar(0x20AC))},                        // euro sign
      {"\x8A\x9A\x9F", QStringLiteral("\u0160\u0161\u0178")},  // S-caron, s-caron, Y-diaeresis
      {"\x81\x8D\x8F\x90\x9D", QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},  // undefined: kept
      {"\xA0\xC5\xE4\xF6\xFF", QStringLiteral("\u00A0\u00C5\u00E4\u00F6\u00FF")},  // as Latin-1
      {std::string("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::DecodeWindows1252(c.bytes), c.text) << c.text.toStdString();
  }
}

TEST(Windows1252, EncodesWhatItDecodesAndRefusesTheRest) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(ui::EncodeWindows1252(ui::DecodeWindows1252(all)), all);

  EXPECT_EQ(ui::EncodeWindows1252(QStringLiteral("55 €")), std::string("55 \x80"));
  EXPECT_EQ(ui::EncodeWindows1252(QStringLiteral("55\u0100")), std::nullopt);  // A-macron: not in the code page
  EXPECT_EQ(ui::EncodeWindows1252(QStringLiteral("\U0001F600")), std::nullopt);
}

}  // namespace
