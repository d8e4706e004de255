// The main dialog from the keyboard alone: the tab order, and the keys that
// close it where no window manager takes them.
#include "qt/main_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "qt/about_dialog.h"
#include "qt/folder_dialog.h"
#include "qt/key_order.h"
#include "qt/message_boxes.h"
#include "tests/qt/qt_test_app.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"

namespace {

using testing_fixture::EskdFile;
using testing_fixture::FakeSettings;
using testing_fixture::SilentMessages;
using testing_fixture::TempDir;

class DialogKeysTest : public ::testing::Test {
 protected:
  DialogKeysTest() {
    testing_fixture::QtApp();
    folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
    folder_.Write("b.xml", EskdFile("6.0", "556677-8899", "201412"));
    settings_.native["C:\\"] = folder_.path();
    settings_.native_otherwise = "/nonexistent";
  }

  void Open() {
    dialog_ = std::make_unique<qt::MainDialog>(settings_, messages_, chooser_);
    dialog_->show();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->reading(); }, 20000));
  }

  // A key as the window gets it from the system: to the focused control,
  // through the application's shortcuts.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(dialog_->windowHandle(), key, modifiers);
  }

  TempDir folder_;
  FakeSettings settings_;
  SilentMessages messages_;
  testing_fixture::FakeChooser chooser_;
  std::unique_ptr<qt::MainDialog> dialog_;
};

TEST_F(DialogKeysTest, TabAndShiftTabWalkEveryControlInTemplateOrder) {
  Open();
  const std::vector<QWidget*> order = {dialog_->folderField(), dialog_->browseButton(),
                                       dialog_->orgNrField(),  dialog_->fileList(),
                                       dialog_->adaptButton(), dialog_->closeButton()};
  ASSERT_EQ(QApplication::focusWidget(), order.front());
  for (std::size_t i = 1; i <= order.size(); ++i) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "Tab " << i;
  }
  for (std::size_t i = 1; i <= order.size(); ++i) {
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), order[(order.size() - i) % order.size()])
        << "Shift+Tab " << i;
  }
  // In the list the arrow keys reach the rows; Tab leaves it again.
  dialog_->fileList()->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Down);
  EXPECT_EQ(dialog_->fileList()->selectedRow(), 0);
  Press(Qt::Key_Down);
  EXPECT_EQ(dialog_->fileList()->selectedRow(), 1);
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog_->adaptButton());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(messages_.shown, 0);
}

TEST_F(DialogKeysTest, AltF4ClosesAsEscapeDoesFromEveryControl) {
  struct Case {
    const char* what;
    QWidget* (*focus)(const qt::MainDialog&);
    Qt::KeyboardModifiers modifiers;
    bool closes;
  } cases[] = {
      {"Alt+F4 in the folder field",
       [](const qt::MainDialog& d) -> QWidget* { return d.folderField(); }, Qt::AltModifier, true},
      {"Alt+F4 in the filter", [](const qt::MainDialog& d) -> QWidget* { return d.orgNrField(); },
       Qt::AltModifier, true},
      {"Alt+F4 in the list", [](const qt::MainDialog& d) -> QWidget* { return d.fileList(); },
       Qt::AltModifier, true},
      {"Alt+F4 on a button", [](const qt::MainDialog& d) -> QWidget* { return d.adaptButton(); },
       Qt::AltModifier, true},
      {"F4 alone", [](const qt::MainDialog& d) -> QWidget* { return d.fileList(); }, Qt::NoModifier,
       false},
      {"Ctrl+Alt+F4", [](const qt::MainDialog& d) -> QWidget* { return d.orgNrField(); },
       Qt::ControlModifier | Qt::AltModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    c.focus(*dialog_)->setFocus(Qt::OtherFocusReason);
    Press(Qt::Key_F4, c.modifiers);
    EXPECT_EQ(dialog_->isVisible(), !c.closes);
    if (c.closes) {
      EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    }
    EXPECT_EQ(messages_.shown, 0);
    EXPECT_EQ(chooser_.requests.size(), 0u);
  }
}

TEST_F(DialogKeysTest, AltF4ClosesTheAboutBoxAndLeavesTheDialogOpen) {
  Open();
  bool pressed = false;
  // Sent once the box is open; a box that stayed open is closed after a
  // while so that the test ends and fails.
  QTimer::singleShot(100, [&] {
    if (auto* about = qobject_cast<qt::AboutDialog*>(QApplication::activeModalWidget())) {
      QTest::keyClick(about->windowHandle(), Qt::Key_F4, Qt::AltModifier);
      pressed = true;
    }
  });
  bool forced = false;
  QTimer::singleShot(3000, [&] {
    if (auto* about = qobject_cast<qt::AboutDialog*>(QApplication::activeModalWidget())) {
      forced = true;
      about->reject();
    }
  });
  dialog_->showAbout();
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(forced);
  EXPECT_TRUE(dialog_->isVisible());
}

// The access keys of a window, as its buttons carry them.
std::vector<QKeySequence> AccessKeys(const QWidget& window) {
  std::vector<QKeySequence> keys;
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->shortcut().isEmpty()) keys.push_back(button->shortcut());
  }
  return keys;
}

// Every access key of the dialog and of the windows it opens acts while
// its key is taken, so no key typed after it can act first (a Qt button
// clicks 100 ms after its key).
TEST_F(DialogKeysTest, EveryAccessKeyActsAtOnce) {
  Open();
  const QKeySequence alt_b(Qt::ALT | Qt::Key_B), alt_a(Qt::ALT | Qt::Key_A);
  EXPECT_EQ(AccessKeys(*dialog_), (std::vector<QKeySequence>{alt_b, alt_a}));
  Press(Qt::Key_B, Qt::AltModifier);
  EXPECT_EQ(chooser_.requests.size(), 1u);
  Press(Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(messages_.shown, 1);

  // The About box and the message boxes (the help is one) have none.
  qt::AboutDialog about(dialog_.get());
  EXPECT_TRUE(AccessKeys(about).empty());
  std::vector<QKeySequence> box_keys{QKeySequence(Qt::Key_Space)};
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    box_keys = AccessKeys(*box);
    box->close();
  });
  qt::QtMessageBoxes().show(dialog_.get(), QStringLiteral("Rubrik"), QStringLiteral("Text"),
                            qt::MessageIcon::kInformation);
  EXPECT_TRUE(box_keys.empty());

  // The folder chooser's "Välj".
  qt::FolderDialog chooser({nullptr, QStringLiteral("Välj"), folder_.path()});
  EXPECT_EQ(AccessKeys(chooser), std::vector<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_V)});
  chooser.show();
  chooser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
  QTest::keyClick(chooser.windowHandle(), Qt::Key_V, Qt::AltModifier);
  EXPECT_FALSE(chooser.isVisible());
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
}

}  // namespace
