// The main dialog from the keyboard alone: the tab order, and the keys that
// close it where no window manager takes them.
#include "qt/vorant_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "qt/about_dlg.h"
#include "qt/dir_dialog.h"
#include "qt/key_order.h"
#include "qt/message_boxes.h"
#include "tests/qt_test_app.h"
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
    dialog_ = std::make_unique<qt::CVORANTDlg>(settings_, messages_, chooser_);
    dialog_->show();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->Reading(); }, 20000));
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
  std::unique_ptr<qt::CVORANTDlg> dialog_;
};

TEST_F(DialogKeysTest, TabAndShiftTabWalkEveryControlInTemplateOrder) {
  Open();
  const std::vector<QWidget*> order = {dialog_->FolderField(), dialog_->BrowseButton(),
                                       dialog_->OrgNrField(),  dialog_->FileList(),
                                       dialog_->AdaptButton(), dialog_->CloseButton()};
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
  dialog_->FileList()->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Down);
  EXPECT_EQ(dialog_->FileList()->SelectedRow(), 0);
  Press(Qt::Key_Down);
  EXPECT_EQ(dialog_->FileList()->SelectedRow(), 1);
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog_->AdaptButton());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(messages_.shown, 0);
}

TEST_F(DialogKeysTest, AltF4ClosesAsEscapeDoesFromEveryControl) {
  struct Case {
    const char* what;
    QWidget* (*focus)(const qt::CVORANTDlg&);
    Qt::KeyboardModifiers modifiers;
    bool closes;
  } cases[] = {
      {"Alt+F4 in the folder field",
       [](const qt::CVORANTDlg& d) -> QWidget* { return d.FolderField(); }, Qt::AltModifier, true},
      {"Alt+F4 in the filter", [](const qt::CVORANTDlg& d) -> QWidget* { return d.OrgNrField(); },
       Qt::AltModifier, true},
      {"Alt+F4 in the list", [](const qt::CVORANTDlg& d) -> QWidget* { return d.FileList(); },
       Qt::AltModifier, true},
      {"Alt+F4 on a button", [](const qt::CVORANTDlg& d) -> QWidget* { return d.AdaptButton(); },
       Qt::AltModifier, true},
      {"F4 alone", [](const qt::CVORANTDlg& d) -> QWidget* { return d.FileList(); }, Qt::NoModifier,
       false},
      {"Ctrl+Alt+F4", [](const qt::CVORANTDlg& d) -> QWidget* { return d.OrgNrField(); },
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
    if (auto* about = qobject_cast<qt::CAboutDlg*>(QApplication::activeModalWidget())) {
      QTest::keyClick(about->windowHandle(), Qt::Key_F4, Qt::AltModifier);
      pressed = true;
    }
  });
  bool forced = false;
  QTimer::singleShot(3000, [&] {
    if (auto* about = qobject_cast<qt::CAboutDlg*>(QApplication::activeModalWidget())) {
      forced = true;
      about->reject();
    }
  });
  dialog_->OnSysCommand(qt::kIdmAbout);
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
  qt::CAboutDlg about(dialog_.get());
  EXPECT_TRUE(AccessKeys(about).empty());
  std::vector<QKeySequence> box_keys{QKeySequence(Qt::Key_Space)};
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    box_keys = AccessKeys(*box);
    box->close();
  });
  qt::QtMessageBoxes().Show(dialog_.get(), QStringLiteral("Rubrik"), QStringLiteral("Text"),
                            qt::MessageIcon::kInformation);
  EXPECT_TRUE(box_keys.empty());

  // The folder chooser's "Välj".
  qt::FolderDialog chooser(
      {nullptr, QStringLiteral("Välj"), QString::fromStdString(folder_.path())});
  EXPECT_EQ(AccessKeys(chooser), std::vector<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_V)});
  chooser.show();
  chooser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
  QTest::keyClick(chooser.windowHandle(), Qt::Key_V, Qt::AltModifier);
  EXPECT_FALSE(chooser.isVisible());
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
}

}  // namespace
