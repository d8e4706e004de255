/*
 * Drives the dialogs through synthesized keys and clicks and checks what they show, ask and write.
 * The fixture hands the main dialog a recorder in place of the message boxes and a fake folder
 * chooser, and counts resets of the list's model, so one reset stands for one finished read.
 * Folders are read away from the window's thread; a test therefore triggers a read, may look at
 * the state while reading() holds, and calls WaitForRows() before it judges the rows. Modal boxes
 * block their caller, so the tests that open one queue a zero timer first, which inspects and
 * closes the box from inside its own event loop.
 */
#include "qt/main_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "config/wine_prefix_source.h"
#include "dialog/help.h"
#include "dialog/sequence.h"
#include "dialog/templates.h"
#include "eskd/adapt.h"
#include "eskd/texts.h"
#include "os/thread.h"
#include "qt/about_dialog.h"
#include "qt/help.h"
#include "tests/qt/qt_test_app.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"
#include "tests/support/slow_fs.h"

namespace {

using testing_fixture::EskdFile;
using testing_fixture::FakeSettings;
using testing_fixture::TempDir;

// Built from pointer and length, so the source needs no terminating zero. It is compared with
// window titles and passed to the real message box further down.
const QString kCaption = QString::fromUtf8(dialog::kCaption.data(), dialog::kCaption.size());

// The dialogs take the desktop's font. Here fontconfig knows one font,
// DejaVu Sans (tests/qt/fonts.conf), set before Qt starts, so that the places
// below can be worked out by hand: at 8 points on a 96-DPI screen (11
// pixels) its 52 letters average 6.9 pixels, 7 rounded, and a line is 13
// pixels high. A dialog unit is a quarter of the one across and an eighth
// of the other down, each edge rounded on its own, halves away from zero:
// x = round(7 u / 4), y = round(13 u / 8).
const bool kFontSet = setenv("FONTCONFIG_FILE", VORANT_FONTS_CONF, 1) == 0;

// Why the font is not the one the expected places are worked out for, or
// nothing when it is. Measured by Qt's metrics alone.
std::string OtherFont(const QFont& font) {
  const QFontInfo info(font);
  const QFontMetrics metrics(font);
  // The whole alphabet is measured in one go, so the limits below are totals for 52 letters: 52 x
  // 6.5 = 338 is still accepted, while 52 x 7.5 = 390 would already round to 8 and is left out.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // 6.5 to 7.5 pixels a letter round to 7.
  if (kFontSet && info.family() == QStringLiteral("DejaVu Sans") && info.pointSize() == 8 &&
      letters >= 338 && letters < 390 && metrics.height() == 13) {
    // An empty string means the expected places apply. Callers skip their test on anything else,
    // since with another font each place would differ without the dialog being wrong.
    return "";
  }
  return "the font is " + info.family().toStdString() + " " + std::to_string(info.pointSize()) +
         " pt, its letters " + std::to_string(letters) + " pixels and its lines " +
         std::to_string(metrics.height()) + " high: fonts-dejavu-core is not installed";
}

// Stands in for the real boxes. show() notes the call and returns at once, without an event loop
// of its own, so a test can look at `shown` straight after a press and no box has to be closed.
class RecordingMessages : public qt::MessageBoxes {
 public:
  struct Shown {
    // Kept for comparing addresses; the tests do not call anything through it, as the owner may be
    // gone by the time they look.
    QWidget* owner;
    QString caption, text;
    qt::MessageIcon icon;
  };
  // Grows over the whole test, in the order of the calls. Tests with several cases clear it before
  // each case.
  std::vector<Shown> shown;
  void show(QWidget* owner, const QString& caption, const QString& text,
            qt::MessageIcon icon) override {
    shown.push_back({owner, caption, text, icon});
  }
};

using testing_fixture::FakeChooser;

// Types `text` key by key, also characters that have no key of their own.
void Type(QWidget* widget, const QString& text) {
  // Goes through UTF-16 units, so a character outside the basic plane would arrive as two events.
  // The tests use none.
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      // There is no key code for such a character, so the event carries it as text alone, which is
      // what a line edit inserts.
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Gives each test a dialog over a temporary folder. The dialog is not built by the constructor, so
// a test can fill the folder and change the settings first and then call Open(), or Construct()
// when it has to look before the window shows.
class MainDialogTest : public ::testing::Test {
 protected:
  MainDialogTest() {
    // Comes first because no widget can exist without the application object.
    testing_fixture::QtApp();
    // The start folder "C:\" lies in `folder_` unless a test says otherwise.
    settings_.native["C:\\"] = folder_.path();
    settings_.native_otherwise = "/nonexistent";
  }

  void Construct() {
    // Replaces and destroys an earlier dialog. The counter is not set back here, so tests that
    // build several dialogs do it themselves.
    dialog_ = std::make_unique<qt::MainDialog>(settings_, messages_, chooser_);
    // Connected after the constructor has run, so only resets from then on are counted. The
    // connection ends with the model, and a new dialog needs, and gets, its own.
    QObject::connect(&dialog_->fileList()->listModel(), &QAbstractItemModel::modelReset,
                     [this] { ++refreshes_; });
  }

  // Builds the dialog only when there is none, so it can follow Construct() or start a fresh one
  // after dialog_.reset(). An ASSERT that fails in here leaves only this helper; the calling test
  // goes on.
  void Open() {
    if (!dialog_) Construct();
    dialog_->show();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    WaitForRows();
  }

  // Lets the window take its messages until the read in progress has put
  // its rows into the list.
  void WaitForRows() {
    // The 20 seconds are a limit, not a delay: the wait returns as soon as reading() is false, and
    // at once when no read is running.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->reading(); }, 20000));
  }

  // Gives the names in the order of the list, so comparing the result with a vector also checks
  // the sorting.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const eskd::FileRow& row : dialog_->fileList()->rows()) names.push_back(row.name);
    return names;
  }

  void Select(const std::string& name) {
    const auto& rows = dialog_->fileList()->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].name == name) {
        // Relies on entry i of rows() being row i of the model. Any earlier selection is replaced,
        // and column 0 is widened to the full row.
        dialog_->fileList()->selectionModel()->select(
            dialog_->fileList()->listModel().index(static_cast<int>(i), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
      }
    }
    // Marks the test as failed but returns only from this helper, so the caller continues with
    // whatever selection there was before.
    FAIL() << "no row " << name;
  }

  TempDir folder_;
  FakeSettings settings_;
  RecordingMessages messages_;
  FakeChooser chooser_;
  // Declared after the folder, settings, recorder and chooser it is built on, so it is destroyed
  // before them. Moving it up would reverse that.
  std::unique_ptr<qt::MainDialog> dialog_;
  // How many times rows have been put into the list since the dialog was built, or since a test
  // set it to 0.
  int refreshes_ = 0;
};

// Each folder holds one file with a name of its own, so the name in the list tells which stage
// won. With both stages set, the folder named by the profile is shown, not the one from the
// registry.
TEST_F(MainDialogTest, StartListsOnceFromTheFolderOfTheLastStageThatFoundOne) {
  TempDir stage1, stage2;
  folder_.Write("c.xml", EskdFile("6.0", "111111-1111", "201412"));
  stage1.Write("one.xml", EskdFile("6.0", "111111-1111", "201412"));
  stage2.Write("two.xml", EskdFile("3.0", "111111-1111", "201412"));
  struct Case {
    const char* what;
    bool registry, profile;
    std::string shown;
    std::vector<std::string> names;
  } cases[] = {
      {"no settings", false, false, folder_.path(), {"c.xml"}},
      {"registry only", true, false, stage1.path(), {"one.xml"}},
      {"both stages", true, true, stage2.path(), {"two.xml"}},
      {"profile only", false, true, stage2.path(), {"two.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only these two are cleared between cases. The entries in `native` and `existing` stay from
    // earlier cases, so a case is defined by which settings lead to them.
    settings_.bok_ini.reset();
    settings_.company_paths.clear();
    if (c.registry) {
      settings_.bok_ini = "D:\\Prog\\";
      settings_.company_paths["D:\\Prog\\LumoBok.ini"] = "D:\\A";
      settings_.native["D:\\A\\eSKD"] = stage1.path();
    }
    if (c.profile) {
      settings_.company_paths["lumobok.ini"] = "E:\\B";
      settings_.existing.insert("E:\\B\\ESKD");
      settings_.native["E:\\B\\ESKD"] = stage2.path();
    }
    dialog_.reset();
    refreshes_ = 0;
    Construct();
    // Both stages are looked up once the window shows, off its thread:
    // the folder field stays empty until folder and rows come together.
    EXPECT_EQ(dialog_->folder(), "");
    // Shown without letting events run, so the checks below see the window before any result can
    // have been delivered.
    dialog_->show();
    EXPECT_EQ(dialog_->folderField()->text(), "");
    EXPECT_EQ(refreshes_, 0);
    // Runs at the moment the rows go in, and so pins the order: the folder field must be filled
    // before the model resets, not afterwards.
    QObject::connect(&dialog_->fileList()->listModel(), &QAbstractItemModel::modelReset,
                     [this] { EXPECT_FALSE(dialog_->folderField()->text().isEmpty()); });
    Open();
    // Open() shows the window a second time, which must not start a second read: one reset in all.
    EXPECT_EQ(refreshes_, 1);
    EXPECT_EQ(dialog_->folder(), c.shown);
    EXPECT_EQ(dialog_->folderField()->text().toStdString(), c.shown);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(dialog_->focusWidget(), dialog_->folderField());
  }
}

TEST_F(MainDialogTest, ControlsSitInTemplateOrderAtTheirConvertedPlaces) {
  Open();
  if (const std::string why = OtherFont(dialog_->font()); !why.empty()) GTEST_SKIP() << why;
  // Every child in creation order, which is the template's order, at its
  // place in pixels; the template's dialog units (left, top, width,
  // height) beside it.
  struct Control {
    const char* kind;
    // Worked through for the folder field, units 14, 18, 293, 12: left 24.5 gives 25, right edge
    // 307 gives 537.25 and so 537, width 512; top 29.25 gives 29, bottom edge 30 gives 48.75 and
    // so 49, height 20. As edges are rounded and not sizes, both groups are 29 units high and yet
    // 48 and 47 pixels.
    QRect place;
    const char* text;  // nullptr: a field without a text of its own
  } controls[] = {
      {"QGroupBox", QRect(12, 11, 608, 48), MAIN_FOLDER_GROUP_TEXT},  // 7, 7, 347, 29
      {"QLineEdit", QRect(25, 29, 512, 20), nullptr},                 // 14, 18, 293, 12
      {"QPushButton", QRect(546, 28, 67, 22), MAIN_BROWSE_TEXT},      // 312, 17, 38, 14
      {"QGroupBox", QRect(12, 65, 608, 47), MAIN_FILTER_GROUP_TEXT},  // 7, 40, 347, 29
      {"QLabel", QRect(28, 85, 91, 13), MAIN_ORGNR_LABEL_TEXT},       // 16, 52, 52, 8
      {"QLineEdit", QRect(137, 81, 141, 21), nullptr},                // 78, 50, 81, 13
      {"qt::FileList", QRect(12, 125, 608, 226), nullptr},            // 7, 77, 347, 139
      {"QPushButton", QRect(338, 366, 121, 22), MAIN_ADAPT_TEXT},     // 193, 225, 69, 14
      {"QPushButton", QRect(495, 366, 121, 22), MAIN_CLOSE_TEXT},     // 283, 225, 69, 14
  };
  // Direct children only, as the list brings inner widgets of its own, such as its viewport and
  // header, which have no place in the template.
  const QList<QWidget*> children = dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(controls)));
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const Control& c = controls[i];
    QWidget* child = children[static_cast<qsizetype>(i)];
    SCOPED_TRACE(c.kind);
    // Compares the exact class, so a plain tree view in the list's place would fail even at the
    // right position.
    EXPECT_STREQ(child->metaObject()->className(), c.kind);
    EXPECT_EQ(child->geometry(), c.place);
    if (!c.text) continue;
    QString shown;
    // At most one of the three casts succeeds, as the others give null; `shown` takes its text
    // from that one.
    if (auto* box = qobject_cast<QGroupBox*>(child)) shown = box->title();
    if (auto* label = qobject_cast<QLabel*>(child)) shown = label->text();
    if (auto* button = qobject_cast<QPushButton*>(child)) shown = button->text();
    EXPECT_EQ(shown, QString::fromUtf8(c.text));
  }
  EXPECT_EQ(dialog_->folderField(), children[1]);
  EXPECT_EQ(dialog_->orgNrField(), children[5]);
  EXPECT_EQ(dialog_->size(), QSize(632, 400));  // 361, 246
  // Equal limits mean the window cannot be resized, which the fixed places need.
  EXPECT_EQ(dialog_->minimumSize(), dialog_->maximumSize());
  EXPECT_FALSE(dialog_->windowFlags() &
               (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(dialog_->windowTitle(), kCaption);
  EXPECT_FALSE(dialog_->windowIcon().isNull());
  EXPECT_EQ(dialog_->browseButton()->text(), QStringLiteral("&Bläddra..."));
  EXPECT_EQ(dialog_->adaptButton()->text(), QStringLiteral("&Anpassa eSKD-fil"));
  EXPECT_EQ(dialog_->closeButton()->text(), QStringLiteral("Stäng"));
  EXPECT_TRUE(dialog_->folderField()->isReadOnly());

  std::vector<QWidget*> tab_order;
  QWidget* w = dialog_->folderField();
  // The focus chain is a ring that also holds widgets Tab skips, such as labels. Starting at the
  // folder field, the loop keeps those that take Tab and stops when it is back at the start.
  do {
    if (w->focusPolicy() & Qt::TabFocus) tab_order.push_back(w);
    w = w->nextInFocusChain();
  } while (w != dialog_->folderField());
  const std::vector<QWidget*> expected = {dialog_->folderField(), dialog_->browseButton(),
                                          dialog_->orgNrField(),  dialog_->fileList(),
                                          dialog_->adaptButton(), dialog_->closeButton()};
  EXPECT_EQ(tab_order, expected);

  const QStringList headings = {"Filnamn", "Org.nr.", "Period", "Status"};
  // Together 485 pixels in a list 608 wide. The last column must still be 75, so the header may
  // not stretch it over the remaining space.
  const int widths[] = {280, 80, 50, 75};
  ASSERT_EQ(dialog_->fileList()->listModel().columnCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(
        dialog_->fileList()->listModel().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
        headings[i]);
    EXPECT_EQ(dialog_->fileList()->header()->sectionSize(i), widths[i]);
  }
}

// The filter compares from the start of the number: "5" leaves out 212000-1355 although it
// contains a 5. Going from "5566" back to "556" must bring c.xml back, so each read starts from
// the folder and not from the rows already shown.
TEST_F(MainDialogTest, EveryChangeOfTheFilterRefreshesAndTheTwelfthCharacterIsRefused) {
  folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  folder_.Write("b.xml", EskdFile("3.0", "212000-1355", "201412"));
  folder_.Write("c.xml", EskdFile("3.0", "556000-0000", "201412"));
  Open();
  QLineEdit* filter = dialog_->orgNrField();
  filter->setFocus();

  // Each character starts a read of its own, and the list then shows the
  // rows of that text.
  struct Step {
    Qt::Key key;
    QString text;
    std::vector<std::string> names;
  } steps[] = {
      {Qt::Key_5, "5", {"a.xml", "c.xml"}},           {Qt::Key_5, "55", {"a.xml", "c.xml"}},
      {Qt::Key_6, "556", {"a.xml", "c.xml"}},         {Qt::Key_6, "5566", {"a.xml"}},
      {Qt::Key_Backspace, "556", {"a.xml", "c.xml"}},
  };
  int refreshes = refreshes_;
  for (const Step& step : steps) {
    QTest::keyClick(filter, step.key);
    // Checked before any event is handled: the key itself starts the read, not a timer afterwards.
    EXPECT_TRUE(dialog_->reading()) << step.text.toStdString();
    // Waiting after each key lets its read finish and count. Without it, the next key would cancel
    // the read and the steps would share one reset.
    WaitForRows();
    EXPECT_EQ(refreshes_, ++refreshes);
    EXPECT_EQ(filter->text(), step.text);
    EXPECT_EQ(Names(), step.names) << step.text.toStdString();
  }

  // The loop left "556" in the field, and the eight characters "677-8899" fill it to eleven, so
  // the X is the first one too many.
  QTest::keyClicks(filter, "677-8899X");  // the twelfth character, X, does not go in
  EXPECT_EQ(filter->text(), QStringLiteral("556677-8899"));
  WaitForRows();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.xml"}));

  // Eleven presses empty the full field, and an empty filter shows the three files again.
  for (int i = 0; i < 11; ++i) QTest::keyClick(filter, Qt::Key_Backspace);
  WaitForRows();
  EXPECT_EQ(Names().size(), 3u);
}

// Counterpart of the test above: here the keys follow each other without a wait, so each one
// overtakes the read that the one before it started.
TEST_F(MainDialogTest, TypingWhileReadsRunEchoesAtOnceAndShowsOnlyTheLastText) {
  folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  folder_.Write("b.xml", EskdFile("3.0", "212000-1355", "201412"));
  folder_.Write("c.xml", EskdFile("3.0", "556000-0000", "201412"));
  Open();
  QLineEdit* filter = dialog_->orgNrField();
  filter->setFocus();
  const int before = refreshes_;
  // The three rows of the unfiltered folder, which have to stay in place until the last read is
  // done.
  const std::vector<std::string> shown = Names();
  QString typed;
  for (char key : std::string("5566")) {
    QTest::keyClick(filter, key);
    typed += QLatin1Char(key);
    // The key is in the field before the next one is sent; the list keeps
    // its rows, with the wait cursor, until the read has ended.
    EXPECT_EQ(filter->text(), typed);
    EXPECT_TRUE(dialog_->reading());
    EXPECT_EQ(Names(), shown);
    EXPECT_EQ(dialog_->fileList()->cursor().shape(), Qt::WaitCursor);
  }
  WaitForRows();
  // One step, with the rows of the last text; the cancelled reads gave none.
  EXPECT_EQ(refreshes_ - before, 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.xml"});
  EXPECT_EQ(dialog_->fileList()->cursor().shape(), Qt::ArrowCursor);
  // Gives a cancelled read time to deliver late. If one did, the count below would be 2.
  QTest::qWait(50);
  EXPECT_EQ(refreshes_ - before, 1);
}

// A press during a read falls into one of three kinds: the buttons wait and act once the rows are
// in, a click on a row is dropped, and F1 is answered at once.
TEST_F(MainDialogTest, PressesDuringAReadActAsWhenInputWaitedForTheRead) {
  folder_.Write("fel.xml", EskdFile("3.0", "556677-8899", "201412"));
  folder_.Write("ok.xml", EskdFile("6.0", "556677-8899", "201412"));
  Open();
  struct Case {
    const char* what;
    std::function<void()> press;
    // Both hold the messages since the start of the case, as the recorder is not cleared in
    // between. So F1 stands in both with the same single text, which means it was shown once and
    // not again after the read.
    std::vector<QString> shown_during, shown_after;
    std::size_t browses_during, browses_after;
  } cases[] = {
      // The read clears the selection, so the waiting press finds none.
      {"Anpassa with a row selected",
       [&] { QTest::mouseClick(dialog_->adaptButton(), Qt::LeftButton); },
       {},
       {"Ingen fil vald"},
       0,
       0},
      {"Bläddra",
       [&] { QTest::mouseClick(dialog_->browseButton(), Qt::LeftButton); },
       {},
       {},
       0,
       1},
      // The row it aims at is about to be replaced.
      {"a click on a row",
       [&] {
         // Row 1 is ok.xml, while fel.xml in row 0 is selected. A click that got through would
         // therefore be seen as a changed selection. visualRect() gives viewport coordinates, so
         // the click goes to the viewport.
         const QRect row =
             dialog_->fileList()->visualRect(dialog_->fileList()->listModel().index(1, 0));
         QTest::mouseClick(dialog_->fileList()->viewport(), Qt::LeftButton, {}, row.center());
       },
       {},
       {},
       0,
       0},
      {"F1",
       [&] { QTest::keyClick(dialog_->orgNrField(), Qt::Key_F1); },
       {qt::helpText()},
       {qt::helpText()},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the '5' of the case before, which starts a read that must end before a row can be
    // selected. In the first case the field is already empty.
    dialog_->orgNrField()->clear();
    WaitForRows();
    dialog_->fileList()->clearSelection();
    Select("fel.xml");
    messages_.shown.clear();
    chooser_.requests.clear();
    QTest::keyClick(dialog_->orgNrField(), '5');
    ASSERT_TRUE(dialog_->reading());
    c.press();
    // While the read runs, the old rows and their selection stay, whichever press came in.
    EXPECT_EQ(dialog_->fileList()->selectedRow(), 0);
    std::vector<QString> shown;
    for (const auto& message : messages_.shown) shown.push_back(message.text);
    EXPECT_EQ(shown, c.shown_during);
    EXPECT_EQ(chooser_.requests.size(), c.browses_during);
    WaitForRows();
    shown.clear();
    for (const auto& message : messages_.shown) shown.push_back(message.text);
    EXPECT_EQ(shown, c.shown_after);
    EXPECT_EQ(chooser_.requests.size(), c.browses_after);
    // The reset has dropped the selection, which is why the waiting adaptation found no file.
    EXPECT_EQ(dialog_->fileList()->selectedRow(), std::nullopt);
    EXPECT_EQ(Names(), (std::vector<std::string>{"fel.xml", "ok.xml"}));
  }
  EXPECT_FALSE(folder_.Exists("Anpassad_fel.xml"));
}

// Three ways to close, each with a read running and an adaptation waiting behind it. Both have to
// be dropped: no message, no new rows and no copy afterwards.
TEST_F(MainDialogTest, ClosingDuringAReadEndsAtOnceAndWritesNothing) {
  folder_.Write("fel.xml", EskdFile("3.0", "556677-8899", "201412"));
  Open();
  struct Case {
    const char* what;
    std::function<void()> close;
  } cases[] = {
      {"Escape", [&] { QTest::keyClick(dialog_->orgNrField(), Qt::Key_Escape); }},
      {"Stäng", [&] { QTest::mouseClick(dialog_->closeButton(), Qt::LeftButton); }},
      {"close box", [&] { dialog_->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A closed dialog is not reused; Open() builds a new one, and the counter starts again with
    // it.
    dialog_.reset();
    refreshes_ = 0;
    Open();
    Select("fel.xml");
    const int before = refreshes_;
    messages_.shown.clear();
    QTest::keyClick(dialog_->orgNrField(), '5');
    // An adaptation waits for the read; the close does not.
    QTest::mouseClick(dialog_->adaptButton(), Qt::LeftButton);
    c.close();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog_->reading());
    // Lets events run after the close, so a late result or the waiting press would get its chance
    // to show up in the checks below.
    QTest::qWait(50);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(refreshes_, before);
    EXPECT_FALSE(folder_.Exists("Anpassad_fel.xml"));
    dialog_->orgNrField()->clear();
  }
}

// A prefix whose Windows folder's profile names E:\B, and whose drive E:
// is `drive` (a share).
struct PrefixWithShare {
  // Lays out a prefix by hand: the drives are symbolic links in dosdevices, and system.reg holds a
  // header without any key, so the profile is what names the folder. EXPECT is used because ASSERT
  // returns from its function and cannot stand in a constructor.
  explicit PrefixWithShare(const std::string& drive) {
    root.MakeDir("drive_c/windows");
    root.MakeDir("dosdevices");
    EXPECT_EQ(::symlink("../drive_c", root.Path("dosdevices/c:").c_str()), 0);
    EXPECT_EQ(::symlink(drive.c_str(), root.Path("dosdevices/e:").c_str()), 0);
    root.Write("system.reg", "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n");
    root.Write("drive_c/windows/lumobok.ini", "[Company]\r\nPath=E:\\B\r\n");
  }
  TempDir root, home;
};

// Counts names of any kind, without "." and "..", so a stray temporary file would be noticed as
// well as a finished copy.
std::size_t Entries(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// The share stops answering before or after the first list is in, and a read then hangs on it. The
// window must still show, take keys and close within a second each, and must not wait for the
// hanging read even when it is destroyed.
TEST_F(MainDialogTest, OnAGoneShareTheWindowShowsTakesKeysAndClosesAtOnce) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  folder_.Write("here.xml", EskdFile("3.0", "556677-8899", "201412"));
  struct Case {
    const char* what;
    bool gone_at_start;  // else the share goes away once the list is in
    bool browse;         // the read on the share is started by "Bläddra..."
  } cases[] = {
      {"start folder on the share", true, false},
      {"read started by typing", false, false},
      {"read started by Bläddra...", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A thread left over from an earlier case or test would upset the exact counts further down,
    // so the start waits until none is left.
    ASSERT_TRUE(QTest::qWaitFor([] { return os::DetachedInFlight() == 0; }, 20000));
    testing_fixture::SlowFolder share(0us);
    if (!share.fs()) GTEST_SKIP() << share.why_not();
    // The test reaches the files through path() and gives the dialog view(), which is the side
    // that stops answering.
    std::filesystem::create_directories(share.path() + "/B/ESKD");
    std::ofstream(share.path() + "/B/ESKD/fel.xml", std::ios::binary)
        << EskdFile("3.0", "556677-8899", "201412");
    PrefixWithShare prefix(share.view());
    const config::WinePrefixSource wine(prefix.root.path(), prefix.home.path());
    // With Bläddra the window has to open on the local folder and reach the share through the
    // chooser, so it takes the fake settings; the other two start on the share through the prefix.
    // The cast gives both branches one type, which the conditional operator needs.
    const config::SettingsSource& settings =
        c.browse ? static_cast<const config::SettingsSource&>(settings_) : wine;
    chooser_.answer = share.view() + "/B/ESKD";
    share.fs()->Gone(c.gone_at_start);

    dialog_ = std::make_unique<qt::MainDialog>(settings, messages_, chooser_);
    const auto shown = Clock::now();
    dialog_->show();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    EXPECT_LT(Clock::now() - shown, 1s);
    if (c.gone_at_start) {
      // Waits until the read really hangs on the share. Checked earlier, the lines below could
      // pass before the read had got there.
      ASSERT_TRUE(QTest::qWaitFor([&] { return share.fs()->waiting() > 0; }, 5000));
      EXPECT_EQ(dialog_->folderField()->text(), "");
      EXPECT_EQ(dialog_->fileList()->cursor().shape(), Qt::WaitCursor);
    } else {
      WaitForRows();
      share.fs()->Gone(true);
      if (c.browse) {
        QTest::mouseClick(dialog_->browseButton(), Qt::LeftButton);
      } else {
        QTest::keyClick(dialog_->orgNrField(), '5');
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return share.fs()->waiting() > 0; }, 5000));
    }
    // The window takes keys while the share keeps the read.
    const auto typed = Clock::now();
    QTest::keyClicks(dialog_->orgNrField(), "5566");
    QTest::mouseClick(dialog_->adaptButton(), Qt::LeftButton);
    // In the typing case a first '5' had already started the read, so four more keys make "55566".
    // In the other two the field was empty.
    EXPECT_EQ(dialog_->orgNrField()->text(), c.gone_at_start || c.browse ? "5566" : "55566");
    EXPECT_TRUE(dialog_->reading());
    // Four more changes of the filter must not each leave another blocked thread behind; one read
    // at a time goes to the share.
    EXPECT_LE(os::DetachedInFlight(), 1);
    // Escape takes it away at once; the read stays blocked in the kernel.
    QTest::keyClick(dialog_->orgNrField(), Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_LT(Clock::now() - typed, 1s);
    // Closing does not end the blocked thread, it only stops waiting for it. Exactly that one is
    // left.
    EXPECT_EQ(os::DetachedInFlight(), 1);
    // The dialog is destroyed while its read still hangs, so the read may not use the dialog when
    // it wakes up after the share answers.
    dialog_.reset();
    // Once the share answers, the read ends, and nothing was written.
    share.fs()->Gone(false);
    EXPECT_TRUE(QTest::qWaitFor([] { return os::DetachedInFlight() == 0; }, 10000));
    EXPECT_TRUE(messages_.shown.empty());
    // Still only fel.xml: the adaptation asked for during the read was dropped with the window.
    EXPECT_EQ(Entries(share.path() + "/B/ESKD"), 1u);
    EXPECT_FALSE(folder_.Exists("Anpassad_here.xml"));
  }
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on, so the widget still paints as usual.
    return false;
  }
};

// A folder on a file server 2 ms away: 1,000 uploads, a quarter each of
// four organisation numbers.
TEST_F(MainDialogTest, OnASlowFolderTheWindowAnswersEveryKeyWhileItReads) {
  using namespace std::chrono_literals;
  testing_fixture::SlowFolder slow(2ms);
  if (!slow.fs()) GTEST_SKIP() << slow.why_not();
  const char* orgnrs[] = {"556677-8899", "556612-3456", "556000-0000", "212000-1355"};
  // The number changes with each file and the version after every four, so each number occurs in
  // both versions: file 0 and file 4 are 556677-8899, once as 3.0 and once as 6.0. The files are
  // written through path(), past the delay.
  for (int i = 0; i < 1000; ++i) {
    std::ofstream(slow.path() + "/moms_" + std::to_string(i) + ".xml", std::ios::binary)
        << EskdFile(i % 8 < 4 ? "3.0" : "6.0", orgnrs[i % 4], "201412");
  }
  settings_.native["C:\\"] = slow.view();
  Open();
  ASSERT_EQ(Names().size(), 1000u);
  QLineEdit* filter = dialog_->orgNrField();
  filter->setFocus();
  PaintCounter painted;
  filter->installEventFilter(&painted);
  const int before = refreshes_;

  QString typed;
  for (char key : std::string("5566")) {
    QTest::keyClick(filter, key);
    typed += QLatin1Char(key);
    EXPECT_EQ(filter->text(), typed);
    // At typing speed the window takes its messages, and paints, while
    // the folder is read.
    const int paints = painted.paints;
    // The read must outlast this pause. At 2 ms a file, 1,000 files take about 2 seconds one after
    // another, far more than 80 ms.
    QTest::qWait(80);
    EXPECT_TRUE(dialog_->reading()) << typed.toStdString();
    EXPECT_GT(painted.paints, paints) << typed.toStdString();
    EXPECT_EQ(Names().size(), 1000u);
  }
  WaitForRows();
  EXPECT_EQ(refreshes_ - before, 1);
  // Compared with a plain read of the same folder by its fast path. "5566" fits the first two of
  // the four numbers, so half the files remain.
  EXPECT_EQ(dialog_->fileList()->rows(), eskd::ListFolder(slow.path(), "5566"));

  // Anpassa with a row selected, pressed during a read: the read clears
  // the selection first, as it did with one thread.
  Select(Names().front());
  // Shortens the filter to "556" and so starts the read that the press on the next line has to
  // wait for.
  QTest::keyClick(filter, Qt::Key_Backspace);
  QTest::mouseClick(dialog_->adaptButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog_->reading());
  EXPECT_TRUE(messages_.shown.empty());
  WaitForRows();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, QStringLiteral("Ingen fil vald"));

  // Escape during a read ends the dialog at once; nothing is written.
  QTest::keyClick(filter, Qt::Key_Backspace);
  // This press waits for a read that Escape then cancels, so the number of messages stays at the
  // one from before.
  QTest::mouseClick(dialog_->adaptButton(), Qt::LeftButton);
  QTest::keyClick(filter, Qt::Key_Escape);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_FALSE(dialog_->reading());
  dialog_.reset();
  EXPECT_EQ(messages_.shown.size(), 1u);
  for (const eskd::FileRow& row : eskd::ListFolder(slow.path(), "")) {
    // rfind() with position 0 looks at the start of the name only, so 0 would mean a copy had been
    // written.
    EXPECT_NE(row.name.rfind("Anpassad_", 0), 0u);
  }
}

// The third case tells refusing from dropping: if the character outside the code page were simply
// left out, the filter would be "5" and a.xml would be listed. Blanks alone trim to an empty
// filter, which shows both files.
TEST_F(MainDialogTest, FilterIsTrimmedAndTextOutsideTheCodePageMatchesNothing) {
  folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  folder_.Write("b.xml", EskdFile("3.0", "212000-1355", "201412"));
  Open();
  struct Case {
    QString typed;
    std::vector<std::string> names;
  } cases[] = {
      {" 21 ", {"b.xml"}},
      {"   ", {"a.xml", "b.xml"}},
      {"5\u0100", {}},
  };
  for (const Case& c : cases) {
    dialog_->orgNrField()->clear();
    Type(dialog_->orgNrField(), c.typed);
    WaitForRows();
    EXPECT_EQ(Names(), c.names) << c.typed.toStdString();
  }
}

TEST_F(MainDialogTest, EnterOutsideAButtonDoesNothingAndEscapeCloses) {
  folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  Open();
  Select("a.xml");
  // A dialog normally passes Enter to a default button. With a.xml selected, a press that reached
  // Anpassa would show a message and one that reached Bläddra would ask for a folder, so either
  // would be noticed.
  for (QWidget* target :
       {static_cast<QWidget*>(dialog_->orgNrField()), static_cast<QWidget*>(dialog_->fileList()),
        static_cast<QWidget*>(dialog_->folderField())}) {
    target->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(target, key);
  }
  EXPECT_TRUE(dialog_->isVisible());
  // The one reset comes from opening; Enter in the filter does not read the folder again.
  EXPECT_EQ(refreshes_, 1);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(chooser_.requests.empty());

  dialog_->fileList()->setFocus();
  // The list sees the key first and has to let it through to the dialog.
  QTest::keyClick(dialog_->fileList(), Qt::Key_Escape);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MainDialogTest, ButtonsAnswerEnterSpaceAndTheirAccessKeys) {
  Open();
  struct Case {
    const char* what;
    // Null for the access keys: those are sent to the filter field, to show that they work while
    // the focus is elsewhere.
    QPushButton* (qt::MainDialog::*button)() const;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // How many folder requests and messages the key must cause. Anpassa answers with a message
    // here because nothing is selected.
    std::size_t browses, messages;
  } cases[] = {
      {"Enter on Bläddra", &qt::MainDialog::browseButton, Qt::Key_Return, Qt::NoModifier, 1, 0},
      {"Space on Anpassa", &qt::MainDialog::adaptButton, Qt::Key_Space, Qt::NoModifier, 0, 1},
      {"Alt+B", nullptr, Qt::Key_B, Qt::AltModifier, 1, 0},
      {"Alt+A", nullptr, Qt::Key_A, Qt::AltModifier, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chooser_.requests.clear();
    messages_.shown.clear();
    QWidget* target =
        c.button ? static_cast<QWidget*>((dialog_.get()->*c.button)()) : dialog_->orgNrField();
    target->setFocus();
    QTest::keyClick(target, c.key, c.modifiers);
    // An access key presses its button the way a click looks: a moment later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return chooser_.requests.size() + messages_.shown.size() > 0; }, 1000));
    EXPECT_EQ(chooser_.requests.size(), c.browses);
    EXPECT_EQ(messages_.shown.size(), c.messages);
    EXPECT_TRUE(dialog_->isVisible());
  }
  QTest::mouseClick(dialog_->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog_->isVisible());
}

// The close box ends the dialog with the same result as Escape, and no message is shown on the
// way.
TEST_F(MainDialogTest, CloseBoxEndsTheDialogWithoutAQuestion) {
  Open();
  EXPECT_TRUE(dialog_->close());
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_TRUE(messages_.shown.empty());
}

// One case for each outcome of an adaptation. The list is read again only after a success and
// after finding a file that changed since it was listed; in the other cases the rows and the
// selection stay.
TEST_F(MainDialogTest, EachAdaptOutcomeShowsItsTextAndRefreshesAsItShould) {
  folder_.Write("fel.xml", EskdFile("3.0", "556677-8899", "201412"));
  // The name begins with Å in UTF-8. The message must show that letter, so the name has to be
  // converted as UTF-8 on its way into the text.
  folder_.Write("\xC3\x85re ok.xml", EskdFile("6.0", "556677-8899", "201412"));
  // Shown as "FEL" by the list, yet the adaptation's own header test fails
  // on its second line, which already names 6.0.
  std::string changed = EskdFile("3.0", "556677-8899", "201412");
  // "Version 3.0" is 11 characters long and is replaced by as many. If the fixture's text no
  // longer contained it, find() would give npos and replace() would throw.
  changed.replace(changed.find("Version 3.0"), 11, "Version 6.0");
  folder_.Write("changed.xml", changed);
  // A folder where the copy should go: the copy cannot be put in place.
  folder_.Write("blocked.xml", EskdFile("3.0", "556677-8899", "201412"));
  folder_.MakeDir("Anpassad_blocked.xml");
  Open();

  struct Case {
    std::string select;  // "" selects nothing
    QString text;
    qt::MessageIcon icon;
    int refreshes;
  } cases[] = {
      {"", "Ingen fil vald", qt::MessageIcon::kNone, 0},
      {"\xC3\x85re ok.xml", "Ingen åtgärd nödvändig för Åre ok.xml.", qt::MessageIcon::kNone, 0},
      {"changed.xml",
       "Fel på filen som ska anpassas.\nFilen har ändrats efter att den laddats till listan.",
       qt::MessageIcon::kNone, 1},
      {"blocked.xml", "Fel vid läsning/skrivning av fil.\nKontrollera att du har skrivrättigheter.",
       qt::MessageIcon::kNone, 0},
      {"fel.xml",
       "En anpassad kopia av filen fel.xml har skapats.\nDen nya filen heter Anpassad_fel.xml\n"
       "och kan laddas upp på Skatteverkets hemsida.",
       qt::MessageIcon::kInformation, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    // Needed because an outcome without a new read leaves the row of the case before selected, and
    // the case with an empty name wants none.
    dialog_->fileList()->clearSelection();
    if (!c.select.empty()) Select(c.select);
    messages_.shown.clear();
    const int before = refreshes_;
    QTest::mouseClick(dialog_->adaptButton(), Qt::LeftButton);
    // Checked straight after the click, as the recorder does not block: by then the message has
    // been shown and, where one is due, the new read has started.
    EXPECT_EQ(dialog_->reading(), c.refreshes == 1);
    WaitForRows();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, c.text);
    EXPECT_EQ(messages_.shown[0].caption, kCaption);
    EXPECT_EQ(messages_.shown[0].icon, c.icon);
    EXPECT_EQ(messages_.shown[0].owner, dialog_.get());
    EXPECT_EQ(refreshes_ - before, c.refreshes);
  }
  // The rebuilt list shows the new copy and has no selection.
  const std::vector<std::string> names = Names();
  // The folder now holds the copy as well, and it appears without the user asking for a new list.
  EXPECT_NE(std::find(names.begin(), names.end(), "Anpassad_fel.xml"), names.end());
  EXPECT_EQ(dialog_->fileList()->selectedRow(), std::nullopt);
  EXPECT_EQ(folder_.Read("Anpassad_fel.xml").find("Version 3.0"), std::string::npos);
}

// Cancelling changes nothing and even keeps the selection. A confirmed folder is read again also
// when it is the one already shown, which picks up files that have arrived since.
TEST_F(MainDialogTest, BrowseAsksForTheCurrentFolderAndListsAConfirmedOne) {
  TempDir other;
  folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  other.Write("b.xml", EskdFile("3.0", "556677-8899", "201412"));
  Open();
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    int refreshes;
    std::string folder;
    std::vector<std::string> names;
  } cases[] = {
      {"cancelled", std::nullopt, 0, folder_.path(), {"a.xml"}},
      {"same folder again", folder_.path(), 1, folder_.path(), {"a.xml"}},
      {"another folder", other.path(), 1, other.path(), {"b.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = dialog_->folder();
    chooser_.requests.clear();
    // An empty answer is how the chooser reports a cancel, so it is set back before the case may
    // fill it in.
    chooser_.answer.reset();
    if (c.answer) chooser_.answer = *c.answer;
    Select(Names().front());
    const int refreshes = refreshes_;
    QTest::mouseClick(dialog_->browseButton(), Qt::LeftButton);
    WaitForRows();
    ASSERT_EQ(chooser_.requests.size(), 1u);
    EXPECT_EQ(chooser_.requests[0].title,
              QStringLiteral("Öppna katalog med eSKD-filer som ska anpassas."));
    // The dialog opens the chooser at the folder shown before the press, not at the start folder:
    // after "another folder" the next request would begin there.
    EXPECT_EQ(chooser_.requests[0].start_folder, before);
    EXPECT_EQ(refreshes_ - refreshes, c.refreshes);
    EXPECT_EQ(dialog_->folder(), c.folder);
    EXPECT_EQ(dialog_->folderField()->text().toStdString(), c.folder);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(dialog_->fileList()->selectedRow().has_value(), c.refreshes == 0);
  }
  dialog_->reject();
}

// Records what the About box shows once it is up, then ends it with `key`.
struct AboutProbe {
  bool opened = false;
  QString title;
  QStringList labels;
  QString default_button;
  // -1 is neither Rejected (0) nor Accepted (1), so it still stands if the box never finished.
  int result = -1;
};

// Runs `open`, which blocks while the box is up. The timer queued before it fires inside the box's
// event loop, reads the texts and sends `key`, which ends the box and lets `open` return.
AboutProbe ProbeAbout(const std::function<void()>& open, Qt::Key key = Qt::Key_Escape) {
  AboutProbe probe;
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<qt::AboutDialog*>(QApplication::activeModalWidget());
    // With no About box up, `opened` stays false and the caller's check reports it.
    if (!about) return;
    probe.opened = true;
    probe.title = about->windowTitle();
    for (QLabel* label : about->findChildren<QLabel*>())
      if (!label->text().isEmpty()) probe.labels << label->text();
    for (QPushButton* button : about->findChildren<QPushButton*>())
      if (button->isDefault()) probe.default_button = button->text();
    // Connected before the key is sent, since the key ends the box and the signal comes during
    // that call.
    QObject::connect(about, &QDialog::finished, [&](int result) { probe.result = result; });
    QTest::keyClick(about, key);
  });
  open();
  // If `open` showed no box and ran no event loop, the timer is still pending. It has to fire
  // here, while the local `probe` it writes to exists.
  QCoreApplication::processEvents();
  return probe;
}

// Triggers the actions themselves, so the commands are tested apart from the menu that holds them.
TEST_F(MainDialogTest, TheMenusCommandsOpenTheAboutBoxAndCloseTheDialog) {
  folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
  Open();
  const AboutProbe probe = ProbeAbout([&] { dialog_->aboutAction()->trigger(); });
  EXPECT_TRUE(probe.opened);
  EXPECT_TRUE(dialog_->isVisible());
  // The list is not read again for the box.
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.xml"});

  dialog_->closeAction()->trigger();
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

// The box runs an event loop of its own, in which the read can finish. The test keeps two effects
// apart: the rows may go in behind the box, the waiting press may not act until the box has
// closed.
TEST_F(MainDialogTest, APressThatWaitedForAReadActsOnceTheAboutBoxIsClosed) {
  folder_.Write("fel.xml", EskdFile("3.0", "556677-8899", "201412"));
  Open();
  Select("fel.xml");
  QTest::keyClick(dialog_->orgNrField(), '5');
  QTest::mouseClick(dialog_->adaptButton(), Qt::LeftButton);
  // The About box opens at once; the read ends while it is open, and the
  // rows go into the list behind it, but the press waits for it to close.
  bool rows_in = false;
  // Neither 0 nor a likely count, so the check below fails if the timer's function gave up before
  // it looked.
  std::size_t shown_while_open = 99;
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(qobject_cast<qt::AboutDialog*>(about), nullptr);
    rows_in = QTest::qWaitFor([&] { return !dialog_->reading(); }, 20000);
    // Time for the press to act too early, now that the rows are in.
    QTest::qWait(20);
    shown_while_open = messages_.shown.size();
    about->close();
  });
  // Blocks until the timer's function has closed the box, so both results are set when it returns.
  dialog_->showAbout();
  EXPECT_TRUE(rows_in);
  EXPECT_EQ(shown_while_open, 0u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages_.shown.empty(); }, 5000));
  EXPECT_EQ(messages_.shown[0].text, QStringLiteral("Ingen fil vald"));
  EXPECT_FALSE(folder_.Exists("Anpassad_fel.xml"));
}

// Return ends the box through its default button and gives Accepted, Escape gives Rejected. Each
// case opens a box of its own.
TEST_F(MainDialogTest, AboutBoxShowsItsTextsAndEndsOnEnterOrEscape) {
  Open();
  struct Case {
    Qt::Key key;
    int result;
  } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
  for (const Case& c : cases) {
    const AboutProbe probe = ProbeAbout([&] { dialog_->showAbout(); }, c.key);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.title,
              QStringLiteral("Om Anpassa filer för elektronisk skattedeklaration (eSKD)"));
    EXPECT_TRUE(probe.labels.contains(QStringLiteral("VORANT Version 1.0")));
    EXPECT_EQ(probe.labels.filter(QStringLiteral("Copyright")).size(), 1);
    EXPECT_EQ(probe.default_button, QStringLiteral("OK"));
    EXPECT_EQ(probe.result, c.result);
  }
}

// Two event loops are nested here, the menu's and then the About box's, and each is handled by its
// own timer. sendEvent() returns only after both have ended.
TEST_F(MainDialogTest, ContextMenuCarriesTheAboutItemAfterASeparator) {
  Open();
  QStringList items;
  AboutProbe about;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Must be queued before the Return below: that key opens the box and blocks in it, and this
    // timer is then what closes it.
    QTimer::singleShot(0, [&] {
      about.opened = qobject_cast<qt::AboutDialog*>(QApplication::activeModalWidget()) != nullptr;
      if (about.opened) QApplication::activeModalWidget()->close();
    });
    // Return triggers the active item, so the last one is made active first.
    menu->setActiveAction(menu->actions().last());
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          dialog_->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(dialog_.get(), &event);
  ASSERT_GE(items.size(), 2);
  // Only the last two items are compared, so the menu may hold others above them. The & marks the
  // access key and is part of the text.
  EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"-", "&Om VORANT..."}));
  EXPECT_TRUE(about.opened);
  EXPECT_TRUE(dialog_->isVisible());
}

// The message must belong to the dialog in which F1 was pressed: first the main dialog, then the
// About box on top of it.
TEST_F(MainDialogTest, F1ShowsTheHelpInEitherDialog) {
  Open();
  QTest::keyClick(dialog_->orgNrField(), Qt::Key_F1);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, qt::helpText());
  EXPECT_EQ(messages_.shown[0].owner, dialog_.get());
  EXPECT_TRUE(qt::helpText().contains(QStringLiteral("Anpassa eSKD-fil")));
  EXPECT_EQ(refreshes_, 1);

  bool owned_by_about = false;
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(qobject_cast<qt::AboutDialog*>(about), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_F1);
    // Decided while the box still exists. Two messages in all means that F1 in the box was
    // answered once and did not reach the main dialog as well.
    owned_by_about = messages_.shown.size() == 2 && messages_.shown.back().owner == about;
    about->close();
  });
  dialog_->showAbout();
  EXPECT_EQ(messages_.shown.size(), 2u);
  EXPECT_TRUE(owned_by_about);
}

TEST(AboutDialog, ControlsSitAtTheTemplatesPlacesWithItsTexts) {
  testing_fixture::QtApp();
  qt::AboutDialog about;
  if (const std::string why = OtherFont(about.font()); !why.empty()) GTEST_SKIP() << why;
  // In pixels, as for the main dialog; the template's dialog units beside.
  struct Control {
    const char* name;
    // For the button, units 218, 7, 50, 14: left 381.5 gives 382, right edge 268 gives 469, width
    // 87; top 11.375 gives 11, bottom edge 21 gives 34.125 and so 34, height 23.
    QRect place;
    const char* text;
  } controls[] = {
      {"icon", QRect(19, 28, 37, 32), nullptr},                     // 11, 17, 21, 20
      {"version", QRect(70, 16, 208, 13), ABOUT_VERSION_TEXT},      // 40, 10, 119, 8
      {"copyright", QRect(70, 41, 340, 13), ABOUT_COPYRIGHT_TEXT},  // 40, 25, 194, 8
      {"ok", QRect(382, 11, 87, 23), ABOUT_OK_TEXT},                // 218, 7, 50, 14
  };
  const QList<QWidget*> children = about.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(controls)));
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const Control& c = controls[i];
    QWidget* child = children[static_cast<qsizetype>(i)];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(child->objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(child->geometry(), c.place);
    // The icon is a label too but has no text to compare, so its entry holds null and is passed
    // over.
    if (auto* label = qobject_cast<QLabel*>(child); label && c.text) {
      EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    }
    if (auto* button = qobject_cast<QPushButton*>(child)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
      EXPECT_TRUE(button->isDefault());
    }
  }
  EXPECT_EQ(about.windowTitle(),
            QStringLiteral("Om Anpassa filer för elektronisk skattedeklaration (eSKD)"));
  EXPECT_EQ(about.size(), QSize(481, 88));  // 275, 54
  EXPECT_EQ(about.minimumSize(), about.maximumSize());
}

// What a message box showed once it was up; it is then closed with Enter.
struct BoxProbe {
  bool shown = false;
  QString title, text;
  bool icon = false;
  QStringList buttons;
  QWidget* parent = nullptr;
  bool modal = false;
  bool text_fits = false;  // every line of the text fits inside its label
  QRect frame;             // the box on its screen
  QRect screen;            // the screen's available area
};

// Shows a real box and reads it from a timer that fires inside its event loop. show() has to block
// until then, because the timer's function writes to the local `probe`.
BoxProbe ShowBox(QWidget* owner, const QString& text, qt::MessageIcon icon) {
  BoxProbe probe;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box) return;
    probe.shown = true;
    probe.title = box->windowTitle();
    // The labels are found by their object names, so renaming them in the box breaks these tests.
    // A box without an icon has no label of that name at all.
    auto* label = box->findChild<QLabel*>(QStringLiteral("text"));
    probe.text = label ? label->text() : QString();
    probe.icon = box->findChild<QLabel*>(QStringLiteral("icon")) != nullptr;
    for (QPushButton* button : box->findChildren<QPushButton*>()) probe.buttons << button->text();
    probe.parent = box->parentWidget();
    probe.modal = box->isModal();
    if (label) {
      probe.text_fits = true;
      // Each line is measured by itself against the label's inner width, as one line that is too
      // wide would be cut off even if the others fit.
      for (const QString& line : probe.text.split('\n')) {
        if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width()) {
          probe.text_fits = false;
        }
      }
    }
    probe.frame = box->geometry();
    probe.screen = box->screen()->availableGeometry();
    QTest::keyClick(box, Qt::Key_Return);
  });
  // The temporary object lives until show() has returned, and so for as long as the box is open.
  qt::QtMessageBoxes().show(owner, kCaption, text, icon);
  return probe;
}

TEST(QtMessageBoxes, ShowsAModalBoxWithCaptionTextIconAndOneOkButton) {
  testing_fixture::QtApp();
  QWidget owner;
  for (qt::MessageIcon icon : {qt::MessageIcon::kInformation, qt::MessageIcon::kNone}) {
    // A tag and an ampersand are in the text so that stripping or escaping either would be
    // noticed, as would a lost line break.
    const BoxProbe probe = ShowBox(&owner, "En\n<b>två</b> & tre", icon);
    ASSERT_TRUE(probe.shown);
    EXPECT_EQ(probe.title, kCaption);
    EXPECT_EQ(probe.text, QStringLiteral("En\n<b>två</b> & tre"));
    EXPECT_EQ(probe.icon, icon == qt::MessageIcon::kInformation);
    EXPECT_EQ(probe.buttons, QStringList{"OK"});
    EXPECT_EQ(probe.parent, &owner);
    EXPECT_TRUE(probe.modal);
  }
}

// Also run with QT_SCALE_FACTOR=2, where the screen is half as wide in
// the units the box is laid out in.
TEST(QtMessageBoxes, AFileNameIsAlwaysShownWhole) {
  testing_fixture::QtApp();
  QWidget owner;
  // Builds the message the main dialog shows after a successful adaptation, where the file's name
  // stands inside longer lines.
  const auto success = [](const QString& name) {
    return QString::fromStdString(
        eskd::OutcomeText(eskd::AdaptOutcome::kCopied, name.toStdString()));
  };
  // A name about `share` of the screen's width.
  const auto name_across = [](double share) {
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    const QFontMetrics metrics(QApplication::font());
    QString name = QStringLiteral("moms_201412_");
    while (metrics.horizontalAdvance(name) < share * screen) name += 'M';
    return name + ".xml";
  };
  struct Case {
    const char* what;
    QString name;
    // Whether some line must hold the name unbroken. Only a name wider than the screen may be
    // split.
    bool on_one_line;
  } cases[] = {
      {"short", "moms_201412_556677-8899.xml", true},
      {"half the screen", name_across(0.5), true},
      {"wider than the screen", name_across(1.2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BoxProbe probe = ShowBox(&owner, success(c.name), qt::MessageIcon::kInformation);
    ASSERT_TRUE(probe.shown);
    EXPECT_TRUE(probe.text_fits);
    // Tests the size alone: the box is moved to the screen's corner first, so where the window
    // system put it does not matter.
    EXPECT_TRUE(probe.screen.contains(QRect(probe.screen.topLeft(), probe.frame.size())));
    const QStringList lines = probe.text.split('\n');
    EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                          [&](const QString& line) { return line.contains(c.name); }),
              c.on_one_line);
    // Where a line had to break, nothing of it went missing.
    EXPECT_EQ(QString(probe.text).remove('\n').remove(' '),
              QString(success(c.name)).remove('\n').remove(' '));
  }
}

TEST(QtMessageBoxes, LongLinesBreakAtSpacesAndInsideAWordOnlyWhenItIsWider) {
  testing_fixture::QtApp();
  QFont font;
  const QFontMetrics metrics(font);
  // The widths below are multiples of this word, so the cases hold with any font. A width of 3
  // words takes two of them and the space; 1 1/4 takes one but not a second, say 50 pixels for a
  // word of 40.
  const int word = metrics.horizontalAdvance(QStringLiteral("abcdefgh"));
  struct Case {
    QString text;
    int width;
    QStringList lines;
  } cases[] = {
      {"abcdefgh abcdefgh\nx", 3 * word, {"abcdefgh abcdefgh", "x"}},
      {"abcdefgh abcdefgh", word + word / 4, {"abcdefgh", "abcdefgh"}},
      {"abcdefghabcdefgh", word + word / 4, {"abcdefgh", "abcdefgh"}},
      {"a\n\nb", word, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    const QStringList lines = qt::breakLines(c.text, font, c.width);
    // Where a word breaks depends on the glyphs: the first part fills the
    // line, the rest follows.
    EXPECT_EQ(lines.join(QString()).remove(' '), QString(c.text).remove('\n').remove(' '));
    // Only the number of lines is compared, as the exact texts in the table are not certain when a
    // word is split.
    EXPECT_EQ(lines.size(), c.lines.size()) << c.text.toStdString();
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), c.width);
  }
}

// The help is prose: its lines end at a readable width, so the box is as
// wide as such a line, not as the screen.
TEST(QtMessageBoxes, HelpReadsInLinesOfAReadableWidth) {
  testing_fixture::QtApp();
  QWidget owner;
  const BoxProbe probe = ShowBox(&owner, qt::helpText(), qt::MessageIcon::kInformation);
  ASSERT_TRUE(probe.shown);
  EXPECT_TRUE(probe.text_fits);
  // Unchanged from the source: the help is already broken into lines, and the box must not break
  // them again.
  EXPECT_EQ(probe.text, qt::helpText());
  const QStringList lines = probe.text.split('\n');
  EXPECT_GT(lines.size(), 10);
  for (const QString& line : lines) {
    EXPECT_LE(static_cast<std::size_t>(line.size()), dialog::kHelpLineChars) << line.toStdString();
  }
  // Scales the limits with the font: at an average of 6 pixels the box must be wider than 240 and
  // narrower than 540.
  const int average = QFontMetrics(QApplication::font()).averageCharWidth();
  EXPECT_LT(probe.frame.width(), 90 * average);
  EXPECT_GT(probe.frame.width(), 40 * average);
}

}  // namespace
