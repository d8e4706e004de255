#include "qt/dir_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "qt/qt_swedish.h"
#include "tests/qt_test_app.h"
#include "tests/support/fixture.h"

namespace {

using testing_fixture::TempDir;

using testing_fixture::FakeChooser;

TEST(DirDialog, PassesTitleAndStartAndShowsOpenForAnEmptyTitle) {
  testing_fixture::QtApp();
  TempDir dir;
  const QString d = QString::fromStdString(dir.path());
  struct Case {
    QString title, start, shown_title;
  } cases[] = {
      {"", "", "Open"},
      {"Öppna katalog", d + "/a", "Öppna katalog"},
      {"", d + "/a", "Open"},
  };
  for (const Case& c : cases) {
    FakeChooser chooser;
    QWidget owner;
    qt::CDirDialog dialog(chooser);
    dialog.m_strTitle = c.title;
    dialog.m_strStartFolder = c.start;
    dialog.Browse(&owner);
    ASSERT_EQ(chooser.requests.size(), 1u);
    const qt::FolderRequest& request = chooser.requests[0];
    EXPECT_EQ(request.title, c.shown_title);
    EXPECT_EQ(request.start_folder, c.start);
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
    qt::CDirDialog dialog(chooser);
    dialog.m_strChosenFolder = QStringLiteral("unchanged");
    EXPECT_EQ(dialog.Browse(nullptr), c.result);
    EXPECT_EQ(dialog.m_strChosenFolder, c.chosen);
  }
}

// Qt's own dialog: only folders, the title, the start folder.
TEST(QtFolderChooser, OpensAFolderOnlyDialogAtTheStartFolder) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/inner");
  const QString root = QString::fromStdString(dir.Path("root"));
  struct Case {
    QString start, opens_at;
    bool accept;
  } cases[] = {
      {root + "/inner", root + "/inner", true},
      {root, root, false},
  };
  for (const Case& c : cases) {
    QString title, directory;
    bool folders_only = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      directory = dialog->directory().absolutePath();
      folders_only = dialog->fileMode() == QFileDialog::Directory &&
                     dialog->testOption(QFileDialog::ShowDirsOnly);
      if (c.accept) {
        QMetaObject::invokeMethod(dialog, "accept");
      } else {
        dialog->reject();
      }
    });
    qt::QtFolderChooser chooser;
    const std::optional<QString> chosen = chooser.ChooseFolder({nullptr, "Välj", c.start});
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

// Qt's Swedish catalogue, installed for one test.
class Swedish {
 public:
  Swedish() {
    testing_fixture::QtApp();
    loaded_ = translator_.Load() && QCoreApplication::installTranslator(&translator_);
  }
  ~Swedish() { QCoreApplication::removeTranslator(&translator_); }
  bool loaded() const { return loaded_; }
  const qt::QtSwedish& translator() const { return translator_; }

 private:
  qt::QtSwedish translator_;
  bool loaded_ = false;
};

TEST(QtSwedish, TextsTheCatalogueLacksTakeTheirSiblingsSwedish) {
  Swedish swedish;
  if (!swedish.loaded()) GTEST_SKIP() << "Qt's Swedish catalogue is not installed";
  const qt::QtSwedish& tr = swedish.translator();
  struct Case {
    const char *context, *source, *sibling;
  } cases[] = {
      {"QFileSystemModel", "Computer", "My Computer"},
      {"QFileDialog", "&New Folder", "New Folder"},
      {"QFileDialog", "Back", "Back"},  // in the catalogue itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const QString shown = tr.translate(c.context, c.source);
    EXPECT_EQ(shown, tr.translate(c.context, c.sibling));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_NE(shown, QString::fromUtf8(c.source));
  }
}

// Only folders are listed: by name and date, the date whole, and no
// column or menu in English.
TEST(QtFolderChooser, ListsFoldersByNameAndWholeDateInSwedish) {
  Swedish swedish;
  if (!swedish.loaded()) GTEST_SKIP() << "Qt's Swedish catalogue is not installed";
  TempDir dir;
  dir.MakeDir("a");
  dir.MakeDir("b");
  std::vector<int> visible;
  int date_width = 0, date_needs = 0;
  Qt::ContextMenuPolicy header_menu = Qt::DefaultContextMenu;
  QString top;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(sidebar, nullptr);
    dialog->setViewMode(QFileDialog::Detail);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) == 2; }));
    QApplication::processEvents();
    for (int column = 0; column < tree->header()->count(); ++column) {
      if (!tree->header()->isSectionHidden(column)) visible.push_back(column);
    }
    date_width = tree->header()->sectionSize(3);
    date_needs = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(3);
    header_menu = tree->header()->contextMenuPolicy();
    top = sidebar->model()->index(0, 0).data().toString();
    dialog->reject();
  });
  qt::QtFolderChooser chooser;
  chooser.ChooseFolder({nullptr, "Välj", QString::fromStdString(dir.path())});
  EXPECT_EQ(visible, (std::vector<int>{0, 3}));  // name and date modified
  EXPECT_GE(date_width, date_needs);
  EXPECT_GT(date_needs, 0);
  EXPECT_EQ(header_menu, Qt::NoContextMenu);
  EXPECT_EQ(top, swedish.translator().translate("QFileSystemModel", "My Computer"));
}

}  // namespace
