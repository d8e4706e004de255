// The dialog at one screen scale, as the environment sets it: Qt's own
// (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS). CTest runs this program once
// for each scale and names the device pixel ratio to expect
// (VORANT_EXPECT_DPR) and the screen to show the dialog on
// (VORANT_SCALE_SCREEN, by index). Screenshots go to VORANT_SHOT_DIR.
//
// The dialog works in device-independent pixels: the columns keep their
// widths there, and everything is painted at the screen's resolution.
#include "qt/main_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "qt/about_dialog.h"
#include "qt/resources.h"
#include "tests/qt/qt_test_app.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"

namespace {

using testing_fixture::EskdFile;
using testing_fixture::FakeSettings;
using testing_fixture::SilentMessages;
using testing_fixture::TempDir;

double ExpectedRatio() {
  // Read with a point whatever the locale: QApplication takes the user's,
  // whose decimal sign may be a comma (Swedish), and atof would read "1.5"
  // as 1 there.
  const QByteArray text = qgetenv("VORANT_EXPECT_DPR");
  return text.isEmpty() ? 1.0 : text.toDouble();
}

int ScreenIndex() {
  const char* text = std::getenv("VORANT_SCALE_SCREEN");
  return text && *text ? std::atoi(text) : 0;
}

// Saves `image` as NAME-PLATFORM[-screenN]-RATIO.png in VORANT_SHOT_DIR,
// when one is named.
void KeepShot(const QImage& image, const QString& name, double ratio) {
  const char* dir = std::getenv("VORANT_SHOT_DIR");
  if (!dir || !*dir) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  // The screen's number, where the test was told which one to use.
  QString platform = QGuiApplication::platformName();
  if (const char* screen = std::getenv("VORANT_SCALE_SCREEN"); screen && *screen) {
    platform += QStringLiteral("-screen") + QString::fromLocal8Bit(screen);
  }
  const QString file = QStringLiteral("%1/%2-%3-%4.png")
                           .arg(QString::fromLocal8Bit(dir), name, platform)
                           .arg(ratio, 0, 'f', 2);
  EXPECT_TRUE(image.save(file)) << file.toStdString();
}

// What the screen shows of `widget`, in device pixels: the whole window is
// grabbed (platforms differ in how they take a part of one) and the
// widget's part cut out of it.
QImage OnScreen(QWidget* widget) {
  QWidget* window = widget->window();
  QCoreApplication::processEvents();
  // Qt's offscreen screen hands out only the first (width x height) device
  // pixels of a scaled window: there the window paints itself once more.
  const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
  const QImage whole = (offscreen ? window->grab() : window->screen()->grabWindow(window->winId()))
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  const double ratio = window->devicePixelRatioF();
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  return whole.copy(
      QRect(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)), widget->size() * ratio));
}

// The smallest rectangle of `area` (device pixels) holding a pixel that is
// not `background`; empty when there is none.
QRect Ink(const QImage& image, const QRect& area, QRgb background) {
  QRect ink;
  const QRect clipped = area.intersected(image.rect());
  for (int y = clipped.top(); y <= clipped.bottom(); ++y)
    for (int x = clipped.left(); x <= clipped.right(); ++x)
      if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
  return ink;
}

// `r` (device-independent) in device pixels, edges rounded outwards.
QRect Device(const QRect& r, double ratio) {
  const int left = static_cast<int>(std::floor(r.left() * ratio));
  const int top = static_cast<int>(std::floor(r.top() * ratio));
  const int right = static_cast<int>(std::ceil((r.left() + r.width()) * ratio));
  const int bottom = static_cast<int>(std::ceil((r.top() + r.height()) * ratio));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

class ScaleTest : public ::testing::Test {
 protected:
  ScaleTest() {
    testing_fixture::QtApp();
    folder_.Write("moms_201412_556677-8899.xml", EskdFile("3.0", "556677-8899", "201412"));
    folder_.Write("moms_201412_212000-1355_" + std::string(60, 'x') + ".xml",
                  EskdFile("6.0", "212000-1355", "201412"));
    settings_.native["C:\\"] = folder_.path();
    settings_.native_otherwise = "/nonexistent";
  }

  void Open() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_LT(ScreenIndex(), screens.size()) << "no screen " << ScreenIndex();
    QScreen* screen = screens[ScreenIndex()];
    dialog_ = std::make_unique<qt::MainDialog>(settings_, messages_, chooser_);
    dialog_->move(screen->geometry().topLeft() + QPoint(40, 40));
    dialog_->setScreen(screen);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->reading(); }, 20000));
    // The rows are laid out and painted.
    QTest::qWait(100);
  }

  TempDir folder_;
  FakeSettings settings_;
  SilentMessages messages_;
  testing_fixture::FakeChooser chooser_;
  std::unique_ptr<qt::MainDialog> dialog_;
};

TEST_F(ScaleTest, ColumnsHeadingsAndRowTextsAreWholeAndPaintedAtTheScreensResolution) {
  Open();
  const double ratio = ExpectedRatio();
  ASSERT_DOUBLE_EQ(dialog_->devicePixelRatioF(), ratio) << "the scale did not take effect";
  qt::FileList* list = dialog_->fileList();
  QHeaderView* header = list->header();
  KeepShot(OnScreen(dialog_.get()), QStringLiteral("dialog"), ratio);

  // The columns keep their widths in device-independent pixels, and the
  // headings fit them.
  const int widths[] = {280, 80, 50, 75};
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    EXPECT_EQ(header->sectionSize(i), widths[i]);
    const QString heading =
        list->listModel().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_LE(header->fontMetrics().horizontalAdvance(heading) + 2 * margin, widths[i]);
  }
  // Each heading's ink lies inside its section, at the screen's resolution.
  const QImage head = OnScreen(header->viewport());
  ASSERT_EQ(head.size(), header->viewport()->size() * ratio);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "heading " << i);
    const QRect device =
        Device(QRect(header->sectionViewportPosition(i), 0, widths[i], header->height()), ratio);
    // The header is shaded from top to bottom: each line of pixels is
    // compared with its own colour near the section's right end.
    const int plain = device.right() - static_cast<int>(std::ceil(3 * ratio));
    QRect ink;
    for (int y = 0; y < head.height(); ++y)
      for (int x = device.left() + 1; x < plain - static_cast<int>(std::ceil(2 * ratio)); ++x)
        if (head.pixel(x, y) != head.pixel(plain, y)) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.top(), 0);
    EXPECT_LT(ink.bottom(), head.height() - 1);
    EXPECT_GE(ink.height(), header->fontMetrics().capHeight() * ratio - 1);
  }

  // The rows: each cell's text starts at its column's edge and stays in the
  // cell and in the row, nothing cut at the bottom; a name too long for its
  // column ends inside it.
  const QImage rows = OnScreen(list->viewport());
  ASSERT_EQ(rows.size(), list->viewport()->size() * ratio);
  const QRgb base = list->palette().color(QPalette::Active, QPalette::Base).rgb();
  for (int row = 0; row < 2; ++row) {
    const QRect rect = list->visualRect(list->listModel().index(row, 0));
    ASSERT_GE(rect.height(), list->fontMetrics().height());
    int x = 0;
    for (int column = 0; column < 4; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      const QRect cell(x, rect.top(), widths[column], rect.height());
      x += widths[column];
      const QRect device = Device(cell, ratio);
      const QRect ink = Ink(rows, device, base);
      ASSERT_FALSE(ink.isEmpty());
      EXPECT_LE(ink.left() - device.left(), std::ceil(2 * ratio));
      // Not cut: a pixel row of background is left below the text.
      EXPECT_LT(ink.bottom(), device.bottom());
      EXPECT_GT(ink.top(), device.top());
      // As tall as the font at this scale, not a small picture blown up.
      EXPECT_GE(ink.height(), list->fontMetrics().capHeight() * ratio - 1);
    }
  }

  // The window's icon is drawn at this scale's size.
  const QPixmap icon = dialog_->windowIcon().pixmap(QSize(32, 32), ratio);
  EXPECT_EQ(icon.size(), QSize(32, 32) * ratio);
}

TEST_F(ScaleTest, TheIconIsDrawnFromItsSvgAtAnySize) {
  // Sizes that no drawn picture has: only an SVG gives them at full size.
  const QIcon icon = qt::programIcon();
  for (int size : {20, 40, 64, 96}) {
    const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
    EXPECT_EQ(pixmap.size(), QSize(size, size)) << size;
  }
  QIcon svg(QStringLiteral(":/vorant/vorant.svg"));
  EXPECT_FALSE(svg.pixmap(QSize(40, 40)).isNull())
      << "Qt draws no SVG icons here: is its SVG icon engine (libqt6svg6) installed?";
}

TEST_F(ScaleTest, TheAboutBoxScalesWithTheDialog) {
  Open();
  const double ratio = ExpectedRatio();
  qt::AboutDialog about(dialog_.get());
  QImage shot;
  QTimer::singleShot(200, &about, [&] {
    shot = OnScreen(&about);
    about.reject();
  });
  about.exec();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), about.size() * ratio);
  KeepShot(shot, QStringLiteral("about"), ratio);
  auto* icon = about.findChild<QLabel*>(QStringLiteral("icon"));
  ASSERT_NE(icon, nullptr);
  // The icon is at least as sharp as the screen.
  EXPECT_GE(icon->pixmap().devicePixelRatio(), ratio);
}

}  // namespace
