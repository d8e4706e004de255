#include "qt/folder_dialog.h"
#include "qt/folder_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "qt/qt_swedish.h"
#include "tests/qt_test_app.h"
#include "tests/support/fixture.h"
#include "tests/support/slow_fs.h"

namespace {

using testing_fixture::TempDir;

using testing_fixture::FakeChooser;

TEST(AskForFolder, PassesTitleAndStartAndShowsOpenForAnEmptyTitle) {
  testing_fixture::QtApp();
  TempDir dir;
  const std::string d = dir.path();
  struct Case {
    QString title;
    std::string start;
    QString shown_title;
  } cases[] = {
      {"", "", "Open"},
      {"Öppna katalog", d + "/a", "Öppna katalog"},
      {"", d + "/a", "Open"},
  };
  for (const Case& c : cases) {
    FakeChooser chooser;
    QWidget owner;
    qt::askForFolder(chooser, &owner, c.title, c.start);
    ASSERT_EQ(chooser.requests.size(), 1u);
    const qt::FolderRequest& request = chooser.requests[0];
    EXPECT_EQ(request.title, c.shown_title);
    EXPECT_EQ(request.start_folder, c.start);
    EXPECT_EQ(request.owner, &owner);
  }
}

TEST(AskForFolder, ConfirmedFolderComesBackExactlyAndCancelGivesNothing) {
  // A Latin-1 name too: the bytes are the folder, whatever they decode to.
  const std::optional<std::string> answers[] = {"/srv/Bokföring/eSKD/", "/srv/Bokf\xf6ring/\xe5r",
                                                std::nullopt};
  for (const std::optional<std::string>& answer : answers) {
    FakeChooser chooser;
    chooser.answer = answer;
    EXPECT_EQ(qt::askForFolder(chooser, nullptr, QStringLiteral("Välj"), {}), answer);
  }
}

// The chooser as it opens: the title, the start folder selected and in the
// field, and what "Välj" and "Avbryt" give back.
TEST(QtFolderChooser, OpensAtTheStartFolderAndGivesItBackOnVälj) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/inner");
  const std::string root = dir.Path("root");
  struct Case {
    const char* what;
    std::string start, selected;
    bool accept;
    std::optional<std::string> chosen;
  } cases[] = {
      {"confirmed", root + "/inner", root + "/inner", true, root + "/inner"},
      {"cancelled", root, root, false, std::nullopt},
      {"no start folder", "", "", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString title;
    std::string selected, field;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<qt::FolderDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      selected = dialog->selectedFolder();
      field = dialog->folderField()->text().toStdString();
      EXPECT_EQ(dialog->chooseButton()->isEnabled(), !c.selected.empty());
      if (c.accept) {
        dialog->chooseButton()->isEnabled() ? dialog->chooseButton()->click() : dialog->accept();
      } else {
        dialog->cancelButton()->click();
      }
    });
    qt::QtFolderChooser chooser;
    const std::optional<std::string> chosen =
        chooser.chooseFolder({nullptr, QStringLiteral("Välj mapp"), c.start});
    EXPECT_EQ(title, QStringLiteral("Välj mapp"));
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(field, c.selected);
    EXPECT_EQ(chosen, c.chosen);
  }
}

// A chooser shown over no window, at `start`.
struct Shown {
  qt::FolderDialog dialog;
  explicit Shown(const std::string& start) : dialog({nullptr, QStringLiteral("Välj"), start}) {
    dialog.show();
  }
  qt::FolderModel& model() { return *static_cast<qt::FolderModel*>(dialog.tree()->model()); }
  // Waits until `path` has been read and every row is in.
  bool waitListed(const std::string& path) {
    return QTest::qWaitFor([&] { return dialog.listed(path) && !dialog.filling(); }, 20000);
  }
  QModelIndex index(const std::string& path) { return model().indexOf(model().find(path)); }
  // The names of the folder's rows, in order, as shown.
  QStringList children(const std::string& path) {
    QStringList names;
    const QModelIndex folder = index(path);
    for (int row = 0; row < model().rowCount(folder); ++row) {
      names << model().index(row, 0, folder).data().toString();
    }
    return names;
  }
  // Opens `path` in the tree as a user does, and waits for its rows.
  bool open(const std::string& path) {
    dialog.tree()->expand(index(path));
    return waitListed(path);
  }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  }
  bool activate() {
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
  }
};

// A folder opened in the tree shows its folders once they are read: no
// files, no hidden folders but one the start folder's path leads through,
// and a folder of that path that is not there goes again.
TEST(QtFolderChooser, ListsTheFoldersOfAnOpenedFolderAndDropsWhatIsNotThere) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/b");
  dir.MakeDir("root/A");
  dir.MakeDir("root/.hidden");
  dir.MakeDir("root/.path/inner");
  dir.Write("root/file.xml", "x");
  const std::string root = dir.Path("root");
  struct Case {
    const char* what;
    std::string start;
    QStringList children;  // of root, once read
    std::string selected;
  } cases[] = {
      {"through a hidden folder",
       root + "/.path/inner",
       {".path", "A", "b"},
       root + "/.path/inner"},
      {"start folder not there", root + "/gone/deeper", {"A", "b"}, root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shown shown(c.start);
    ASSERT_TRUE(shown.waitListed(root));
    EXPECT_EQ(shown.children(root), c.children);
    EXPECT_EQ(shown.dialog.selectedFolder(), c.selected);
    EXPECT_EQ(shown.dialog.folderField()->text().toStdString(), c.selected);
  }
}

// A folder of 100,000 folders fills in while the window goes on taking
// input: an Escape typed as its rows begin to come in ends the chooser
// soon after. The bound is loose, for a loaded machine (ThreadSanitizer's
// pace has none); how long the window waits at most is measured in
// bench/, against a bare tree view.
TEST(QtFolderChooser, AnswersAnEscapeWhileAHundredThousandFoldersFillIn) {
  testing_fixture::QtApp();
  TempDir dir;
  const std::string big = dir.Path("big");
  dir.MakeDir("big");
  constexpr int kFolders = 100000;
  for (int i = 0; i < kFolders; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/m%06d", i);
    ASSERT_EQ(::mkdir((big + name).c_str(), 0755), 0) << name;
  }
  Shown shown(big);
  ASSERT_TRUE(shown.waitListed(dir.path()));
  ASSERT_TRUE(shown.activate());
  QElapsedTimer clock;
  const QPersistentModelIndex folder = shown.index(big);
  QObject::connect(&shown.model(), &QAbstractItemModel::rowsInserted, &shown.dialog,
                   [&](const QModelIndex& parent) {
                     if (parent != folder || clock.isValid()) return;
                     clock.start();
                     QCoreApplication::postEvent(
                         QApplication::focusWidget(),
                         new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                   });
  shown.dialog.tree()->expand(folder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.dialog.isVisible(); }, 60000));
  ASSERT_TRUE(clock.isValid()) << "closed before any row came in";
  const qint64 answered = clock.elapsed();
  EXPECT_EQ(shown.dialog.result(), QDialog::Rejected);
#ifndef __SANITIZE_THREAD__
  EXPECT_LT(answered, 500);
#endif
  RecordProperty("escape_answered_ms", static_cast<int>(answered));
  ASSERT_TRUE(shown.waitListed(big));
  EXPECT_EQ(shown.model().rowCount(folder), kFolders);
}

// On a share that has gone away the chooser shows at once, at its start
// folder, and both buttons answer at once; nothing it does waits for the
// share on the window's thread.
TEST(QtFolderChooser, OnAGoneShareOpensAndClosesAtOnce) {
  testing_fixture::QtApp();
  testing_fixture::SlowFolder share(std::chrono::microseconds(0));
  if (!share.fs()) GTEST_SKIP() << share.why_not();
  share.fs()->Gone(true);
  const std::string start = share.view() + "/B/ESKD";
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "Välj" : "Avbryt");
    std::string selected;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<qt::FolderDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      selected = dialog->selectedFolder();
      (accept ? dialog->chooseButton() : dialog->cancelButton())->click();
    });
    QElapsedTimer clock;
    clock.start();
    qt::QtFolderChooser chooser;
    const std::optional<std::string> chosen =
        chooser.chooseFolder({nullptr, QStringLiteral("Välj"), start});
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(selected, start);
    EXPECT_EQ(chosen, accept ? std::optional<std::string>(start) : std::nullopt);
  }
  // The listings that wait on the share are not waited for; they end once
  // it answers.
  EXPECT_GT(qt::folderListingsInFlight(), 0);
  share.fs()->Gone(false);
  EXPECT_TRUE(QTest::qWaitFor([] { return qt::folderListingsInFlight() == 0; }, 10000));
}

// Qt's Swedish catalogue, installed for one test.
class Swedish {
 public:
  Swedish() {
    testing_fixture::QtApp();
    loaded_ = translator_.loadCatalogue() && QCoreApplication::installTranslator(&translator_);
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

}  // namespace
