#include "ui/dir_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "tests/support/fixture.h"
#include "tests/ui_qt_app.h"

namespace {

using testing_fixture::TempDir;

using testing_fixture::FakeChooser;

TEST(DirDialog, PassesTitleStartAndRootAndShowsOpenForAnEmptyTitle) {
  testing_fixture::QtApp();
  TempDir root;
  const QString r = QString::fromStdString(root.path());
  struct Case {
    QString title, start, root, shown_title;
  } cases[] = {
      {"", "", "", "Open"},
      {"Öppna katalog", r + "/a", "", "Öppna katalog"},
      {"", r + "/a", r, "Open"},
  };
  for (const Case& c : cases) {
    FakeChooser chooser;
    QWidget owner;
    ui::CDirDialog dialog(chooser);
    dialog.m_strTitle = c.title;
    dialog.m_strStartFolder = c.start;
    dialog.m_strRootFolder = c.root;
    dialog.Browse(&owner);
    ASSERT_EQ(chooser.requests.size(), 1u);
    const ui::FolderRequest& request = chooser.requests[0];
    EXPECT_EQ(request.title, c.shown_title);
    EXPECT_EQ(request.start_folder, c.start);
    EXPECT_EQ(request.root_folder, c.root);
    EXPECT_EQ(request.owner, &owner);
  }
}

TEST(DirDialog, ConfirmedFolderComesBackExactlyAndCancelChangesNothing) {
  struct Case {
    std::optional<QString> answer;
    bool result;
    QString chosen;
  } cases[] = {
      {QStringLiteral("/srv/Bokföring/eSKD/"), true, QStringLiteral("/srv/Bokföring/eSKD/")},
      {std::nullopt, false, QStringLiteral("unchanged")},
  };
  for (const Case& c : cases) {
    FakeChooser chooser;
    chooser.answer = c.answer;
    ui::CDirDialog dialog(chooser);
    dialog.m_strChosenFolder = QStringLiteral("unchanged");
    EXPECT_EQ(dialog.Browse(nullptr), c.result);
    EXPECT_EQ(dialog.m_strChosenFolder, c.chosen);
  }
}

TEST(DirDialog, RootThatDoesNotExistFailsWithoutShowingAnything) {
  TempDir dir;
  FakeChooser chooser;
  chooser.answer = QString::fromStdString(dir.path());
  ui::CDirDialog dialog(chooser);
  dialog.m_strRootFolder = QString::fromStdString(dir.Path("missing"));
  EXPECT_FALSE(dialog.Browse(nullptr));
  EXPECT_TRUE(chooser.requests.empty());
}

// Qt's own dialog: only folders, the title, the start folder, and a start
// outside the root replaced by the root.
TEST(QtFolderChooser, OpensAFolderOnlyDialogAtTheStartFolder) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/inner");
  dir.MakeDir("outside");
  const QString root = QString::fromStdString(dir.Path("root"));
  struct Case {
    QString start, root, opens_at;
    bool accept;
  } cases[] = {
      {root + "/inner", "", root + "/inner", true},
      {QString::fromStdString(dir.Path("outside")), root, root, true},
      {root, "", root, false},
  };
  for (const Case& c : cases) {
    QString title, directory;
    bool folders_only = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      directory = dialog->directory().absolutePath();
      folders_only = dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
      if (c.accept) {
        QMetaObject::invokeMethod(dialog, "accept");
      } else {
        dialog->reject();
      }
    });
    ui::QtFolderChooser chooser;
    const std::optional<QString> chosen = chooser.ChooseFolder({nullptr, "Välj", c.start, c.root});
    EXPECT_EQ(title, QStringLiteral("Välj"));
    EXPECT_EQ(directory, c.opens_at);
    EXPECT_TRUE(folders_only);
    if (c.accept) {
      EXPECT_EQ(chosen, c.opens_at);
    } else {
      EXPECT_EQ(chosen, std::nullopt);
    }
  }
}

}  // namespace
