#include "qt/file_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <set>
#include <utility>

#include "tests/qt/qt_test_app.h"

namespace {

const QColor kHighlight(0, 0, 200);
const QColor kHighlightText(255, 255, 0);
const QColor kBase(255, 255, 255);
const QColor kText(0, 0, 0);

eskd::FileRow Row(std::string name, std::string orgnr = "556677-8899") {
  return {std::move(name), std::move(orgnr), "201412", "FEL"};
}

class FileListTest : public ::testing::Test {
 protected:
  FileListTest() {
    // Plain colours and glyphs without smoothing, so that every pixel is
    // either background or text; the inactive group differs, so that a
    // painting that followed the focus would show.
    QPalette palette = list_.palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, kHighlight);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, kHighlightText);
    palette.setColor(QPalette::Active, QPalette::Base, kBase);
    palette.setColor(QPalette::Active, QPalette::Text, kText);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(128, 128, 128));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0, 0, 0));
    list_.setPalette(palette);
    QFont font = list_.font();
    font.setStyleStrategy(QFont::NoAntialias);
    list_.setFont(font);
  }

  void Columns(std::initializer_list<int> widths) {
    for (int w : widths) list_.insertColumn(QStringLiteral("C"), w);
  }

  // Row `row` as `list` paints it, selected or not, on a viewport `width`
  // pixels wide: the view's own painting, through its row delegate.
  static QImage Paint(qt::FileList& list, int row, bool selected, int width = 500) {
    list.resize(width + 2 * list.frameWidth(), 400);  // no scroll bar for a few rows
    if (selected) {
      list.selectionModel()->select(
          list.listModel().index(row, 0),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
      list.selectionModel()->clearSelection();
    }
    const int height = QFontMetrics(list.font()).height() + 2;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    list.viewport()->render(&image, QPoint(), QRegion(0, row * height, width, height));
    return image;
  }
  QImage Paint(int row, bool selected, int width = 500) {
    return Paint(list_, row, selected, width);
  }

  // Columns [from, to) of `image` that hold a pixel of `ink`.
  static std::vector<int> InkColumns(const QImage& image, QColor ink, int from = 0, int to = -1) {
    if (to < 0) to = image.width();
    std::vector<int> xs;
    for (int x = from; x < to; ++x) {
      for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y) == ink) {
          xs.push_back(x);
          break;
        }
      }
    }
    return xs;
  }

  static std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours;
  }

  QApplication& app_ = testing_fixture::QtApp();  // before any widget
  qt::FileList list_;
};

TEST_F(FileListTest, SelectionAloneDecidesTheColoursEvenWithoutFocus) {
  Columns({280, 80, 50, 75});
  list_.setRows({Row("moms.xml")});
  ASSERT_FALSE(list_.hasFocus());
  struct Case {
    bool selected;
    QColor fill, ink;
  } cases[] = {{true, kHighlight, kHighlightText}, {false, kBase, kText}};
  for (const Case& c : cases) {
    const QImage image = Paint(0, c.selected);
    EXPECT_EQ(Colours(image), (std::set<QRgb>{c.fill.rgb(), c.ink.rgb()}))
        << "selected " << c.selected;
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), c.fill);
  }
}

TEST_F(FileListTest, EachCellStartsAtItsColumnsLeftEdgeFromTheTop) {
  Columns({100, 120, 50, 75});
  list_.setRows({Row("a.xml", "IIII")});
  const QImage image = Paint(0, false);
  for (int left : {0, 100, 220, 270}) {
    const std::vector<int> ink = InkColumns(image, kText, left, left + 10);
    ASSERT_FALSE(ink.empty()) << "column at " << left;
    EXPECT_LE(ink.front() - left, 2) << "column at " << left;
  }
  // No margin above, in a cell of three lines' height: the first line of
  // text pixels is within the font's ascent above the baseline, never
  // pushed down to centre the text.
  const QFontMetrics metrics(list_.font());
  QImage cell(120, 3 * metrics.height(), QImage::Format_RGB32);
  QPainter painter(&cell);
  QStyleOptionViewItem option;
  option.initFrom(&list_);
  option.widget = &list_;
  option.font = list_.font();
  option.rect = cell.rect();
  list_.itemDelegate()->paint(&painter, option, list_.listModel().index(0, 1));
  painter.end();
  int top = cell.height();
  for (int y = cell.height() - 1; y >= 0; --y)
    for (int x = 0; x < 40; ++x)
      if (cell.pixelColor(x, y) == kText) top = y;
  EXPECT_LE(top, metrics.ascent() - metrics.capHeight() + 1);
}

TEST_F(FileListTest, TooLongTextEndsInAnEllipsisInsideItsOwnCell) {
  Columns({60, 100});
  list_.setRows({Row("a_file_name_far_too_long_for_its_column.xml", "")});
  const QImage image = Paint(0, false);
  const std::vector<int> ink = InkColumns(image, kText);
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.back(), 60);  // nothing spills into the next column
  EXPECT_GE(ink.back(), 60 - QFontMetrics(list_.font()).horizontalAdvance(QChar(0x2026)) - 2);

  // The cut text is the start of the name followed by the ellipsis.
  QImage expected(image.size(), QImage::Format_RGB32);
  expected.fill(kBase);
  QPainter painter(&expected);
  painter.setFont(list_.font());
  painter.setPen(kText);
  const QFontMetrics metrics(list_.font());
  const QString elided = metrics.elidedText(list_.listModel().cellText(0, 0), Qt::ElideRight, 60);
  ASSERT_TRUE(elided.endsWith(QChar(0x2026)));
  painter.drawText(QRect(0, 0, 60, image.height()), Qt::AlignLeft | Qt::AlignTop, elided);
  painter.end();
  EXPECT_EQ(image, expected);
}

TEST_F(FileListTest, ColumnOfWidthZeroShowsNothingAndTheNextStartsThere) {
  Columns({0, 100});
  list_.setRows({Row("WWWWWW.xml", "556677-8899")});
  ASSERT_EQ(list_.header()->sectionSize(0), 0);

  qt::FileList reference;
  reference.setPalette(list_.palette());
  reference.setFont(list_.font());
  reference.insertColumn(QStringLiteral("C"), 100);
  reference.setRows({Row("556677-8899")});
  for (bool selected : {false, true}) {
    EXPECT_EQ(Paint(0, selected), Paint(reference, 0, selected)) << "selected " << selected;
  }
}

TEST_F(FileListTest, AmpersandsInANameAreDrawnAsTheyStand) {
  Columns({300});
  list_.setRows({Row("AB.xml"), Row("A&B.xml"), Row("A&&B.xml")});
  const int amp = QFontMetrics(list_.font()).horizontalAdvance(QLatin1Char('&'));
  const int plain = InkColumns(Paint(0, false), kText).back();
  for (int row : {1, 2}) {
    const int right = InkColumns(Paint(row, false), kText).back();
    EXPECT_NEAR(right - plain, row * amp, 1) << list_.listModel().cellText(row, 0).toStdString();
  }
}

TEST_F(FileListTest, ListWithoutColumnsPaintsOnlyTheBackground) {
  list_.setRows({Row("moms.xml")});
  EXPECT_EQ(Colours(Paint(0, false)), (std::set<QRgb>{kBase.rgb()}));
}

TEST_F(FileListTest, RowsArriveInOneResetInTheCoresOrderAndDecodedForShow) {
  Columns({280, 80, 50, 75});
  QSignalSpy resets(&list_.listModel(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(&list_.listModel(), &QAbstractItemModel::rowsInserted);
  // Names are the system's UTF-8; the organisation number is Windows-1252.
  list_.setRows({Row("b.xml"), Row("\xC3\xA5r.xml", "55\x80\xE5"), Row("A.xml")});
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 0);
  ASSERT_EQ(list_.listModel().rowCount(), 3);
  EXPECT_EQ(list_.listModel().cellText(0, 0), QStringLiteral("b.xml"));
  EXPECT_EQ(list_.listModel().cellText(1, 0), QStringLiteral("år.xml"));
  EXPECT_EQ(list_.listModel().cellText(1, 1), QStringLiteral("55€å"));
  EXPECT_EQ(list_.listModel().cellText(2, 0), QStringLiteral("A.xml"));
  EXPECT_EQ(list_.rows()[1].org_number, "55\x80\xE5");  // the bytes stay with the row

  // Bytes that are no UTF-8 show in a name as Qt decodes a file name.
  for (const std::string name : {"\xFF\xE5\xE2\x82.xml", "\xED\xA0\x80.xml", "a\xC3"}) {
    list_.setRows({Row(name)});
    EXPECT_EQ(list_.listModel().cellText(0, 0), QFile::decodeName(QByteArray::fromStdString(name)))
        << name;
  }
}

TEST_F(FileListTest, OneRowAtMostIsSelectedAndARefreshClearsIt) {
  Columns({280, 80, 50, 75});
  list_.setRows({Row("a.xml"), Row("b.xml"), Row("c.xml")});
  list_.resize(500, 200);
  list_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
  EXPECT_EQ(list_.selectedRow(), std::nullopt);

  auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
    const QRect rect = list_.visualRect(list_.listModel().index(row, 0));
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, modifiers, rect.center());
  };
  click(0, Qt::NoModifier);
  click(2, Qt::ControlModifier);
  click(1, Qt::ShiftModifier);
  EXPECT_EQ(list_.selectedRow(), 1);
  EXPECT_EQ(list_.selectionModel()->selectedRows().size(), 1);

  list_.setRows({Row("a.xml"), Row("b.xml")});
  EXPECT_EQ(list_.selectedRow(), std::nullopt);
}

TEST_F(FileListTest, OnScreenTheSelectedRowIsMarkedAcrossTheViewAndTheCurrentOneIsNot) {
  Columns({100, 80});
  list_.setRows({Row("a.xml"), Row("b.xml"), Row("c.xml")});
  list_.resize(400, 200);
  list_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
  list_.selectionModel()->select(list_.listModel().index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_.selectionModel()->setCurrentIndex(list_.listModel().index(1, 0),
                                          QItemSelectionModel::NoUpdate);
  list_.clearFocus();

  const QImage image = list_.viewport()->grab().toImage();
  const int right = list_.viewport()->width() - 2;  // beyond the last column
  auto row_y = [&](int row) {
    return list_.visualRect(list_.listModel().index(row, 0)).center().y();
  };
  EXPECT_EQ(image.pixelColor(right, row_y(0)), kHighlight);
  EXPECT_EQ(image.pixelColor(right, row_y(1)), kBase);

  // The current row looks exactly like another unselected row.
  const int h = list_.visualRect(list_.listModel().index(1, 0)).height();
  const QRect current(0, list_.visualRect(list_.listModel().index(1, 0)).top(), 60, h);
  const QRect other(0, list_.visualRect(list_.listModel().index(2, 0)).top(), 60, h);
  QImage a = image.copy(current), b = image.copy(other);
  // Only the names differ ("b" against "c"): compare the cells after them.
  EXPECT_EQ(a.copy(40, 0, 20, h), b.copy(40, 0, 20, h));
  EXPECT_TRUE(InkColumns(a, kHighlight).empty());
}

TEST_F(FileListTest, TheFirstDownAfterTheFocusArrivesSelectsTheFirstRow) {
  Columns({280, 80});
  list_.resize(400, 200);
  list_.show();
  list_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&list_));
  struct Case {
    const char* what;
    std::optional<int> selected_before;  // clicked before the focus leaves
    bool refresh_in_focus;               // rows read again while the list has the focus
    std::vector<Qt::Key> keys;
    int selected;
  } cases[] = {
      {"Down", std::nullopt, false, {Qt::Key_Down}, 0},
      {"Down, Down", std::nullopt, false, {Qt::Key_Down, Qt::Key_Down}, 1},
      {"Up", std::nullopt, false, {Qt::Key_Up}, 0},
      {"Down after a refresh", 2, true, {Qt::Key_Down}, 0},
      {"Down from a selected row", 1, false, {Qt::Key_Down}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list_.setRows({Row("a.xml"), Row("b.xml"), Row("c.xml"), Row("d.xml")});
    if (c.selected_before) {
      const QRect rect = list_.visualRect(list_.listModel().index(*c.selected_before, 0));
      QTest::mouseClick(list_.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    list_.clearFocus();
    list_.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list_.hasFocus());
    if (c.refresh_in_focus) list_.setRows({Row("a.xml"), Row("b.xml"), Row("c.xml")});
    for (Qt::Key key : c.keys) QTest::keyClick(&list_, key);
    EXPECT_EQ(list_.selectedRow(), c.selected);
  }
}

// What the screen holds, as the window last painted it: a fresh grab() would
// paint the widget anew and hide a region that was never repainted.
QImage OnScreen(QWidget* widget) {
  QWidget* window = widget->window();
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  QCoreApplication::processEvents();
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

TEST_F(FileListTest, TheWholeRowFollowsTheSelectionAlsoPastTheLastColumn) {
  Columns({100, 80});
  list_.setRows({Row("a.xml"), Row("b.xml"), Row("c.xml")});
  list_.resize(400, 200);
  list_.show();
  list_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&list_));
  const QRect row1 = list_.visualRect(list_.listModel().index(1, 0));
  const int strip = list_.viewport()->width() - 5;  // right of the last column
  ASSERT_GT(strip, list_.header()->length());
  auto strip_colour = [&] {
    return OnScreen(list_.viewport()).pixelColor(strip, row1.center().y());
  };

  QTest::mouseClick(list_.viewport(), Qt::LeftButton, Qt::NoModifier, row1.center());
  ASSERT_EQ(list_.selectedRow(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return strip_colour() == kHighlight; }, 2000));

  // Ctrl+Space takes the selection away; the row keeps the focus and looks
  // like any other row, from side to side.
  QTest::keyClick(list_.viewport(), Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(list_.selectedRow(), std::nullopt);
  ASSERT_EQ(list_.currentIndex().row(), 1);
  QTest::qWait(50);
  const QImage image = OnScreen(list_.viewport());
  EXPECT_EQ(image.pixelColor(strip, row1.center().y()), kBase);
  const QRect row2 = list_.visualRect(list_.listModel().index(2, 0));
  const int right = list_.viewport()->width() - list_.header()->length();
  EXPECT_EQ(image.copy(list_.header()->length(), row1.top(), right, row1.height()),
            image.copy(list_.header()->length(), row2.top(), right, row2.height()));

  // Selecting again by key marks the strip again.
  QTest::keyClick(list_.viewport(), Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(list_.selectedRow(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return strip_colour() == kHighlight; }, 2000));
}

TEST_F(FileListTest, TheHeaderIsDrawnAcrossTheWholeListAndTheColumnsKeepTheirWidths) {
  Columns({280, 80, 50, 75});
  list_.resize(600, 200);
  list_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
  QHeaderView* header = list_.header();
  ASSERT_GT(header->viewport()->width(), header->length() + 20);

  const QImage image = OnScreen(header->viewport());
  // A column of pixels inside the last section, right of its heading, and
  // one past the last section: both are header, drawn the same way.
  const int inside = header->sectionViewportPosition(3) + header->sectionSize(3) - 8;
  const int past = header->viewport()->width() - 8;
  ASSERT_LT(QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("C")) + 4,
            header->sectionSize(3) - 8);
  auto column = [&](int x) {
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) pixels.push_back(image.pixel(x, y));
    return pixels;
  };
  EXPECT_EQ(column(past), column(inside));
  const int widths[] = {280, 80, 50, 75};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(header->sectionSize(i), widths[i]) << "column " << i;
  EXPECT_EQ(header->count(), 4);
}

}  // namespace
