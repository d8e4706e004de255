#include "qt/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>

#include "tests/qt/qt_test_app.h"

namespace {

TEST(DialogUnits, ConvertsWithRoundingAndKeepsNeighboursTouching) {
  const qt::DialogUnits du{6, 13};
  struct Case {
    int units, x, y;
  } cases[] = {
      {0, 0, 0},       {1, 2, 2},     // 1.5 and 1.625 round up
      {2, 3, 3},       {-1, -2, -2},  // halves away from zero
      {361, 542, 587}, {246, 369, 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(du.x(c.units), c.x) << c.units;
    EXPECT_EQ(du.y(c.units), c.y) << c.units;
  }
  // Edges are converted, not sizes: the list (7,77 347x139) ends exactly
  // where a control starting at its right edge would begin.
  const QRect list = du.rect(7, 77, 347, 139);
  EXPECT_EQ(list, QRect(11, 125, 531 - 11, 351 - 125));
  EXPECT_EQ(list.right() + 1, du.rect(354, 0, 1, 1).left());
  EXPECT_EQ(du.size(361, 246), QSize(542, 400));
}

TEST(DialogUnits, ComeFromTheFontsAverageLetterWidthAndHeight) {
  testing_fixture::QtApp();
  // In a fixed-pitch font every letter has the same width, so the average
  // is that width whatever the way of averaging.
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFontMetrics metrics(mono);
  const qt::DialogUnits du = qt::DialogUnits::forFont(mono);
  EXPECT_EQ(du.char_width, metrics.horizontalAdvance(QLatin1Char('x')));
  EXPECT_EQ(du.char_height, metrics.height());

  QFont large = mono;
  large.setPointSize(mono.pointSize() * 2);
  EXPECT_GT(qt::DialogUnits::forFont(large).char_width, du.char_width);
}

TEST(DialogUnits, DialogFontIsEightPointNormal) {
  testing_fixture::QtApp();
  const QFont font = qt::dialogFont();
  EXPECT_EQ(font.pointSize(), 8);
  EXPECT_EQ(font.weight(), QFont::Normal);
  EXPECT_FALSE(font.italic());
}

}  // namespace
