#include "qt/folder_dialog.h"
#include "qt/folder_model.h"
#include "qt/places.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "os/thread.h"
#include "qt/qt_swedish.h"
#include "tests/qt/qt_test_app.h"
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
    QStringList children;  // of root, once read, in code point order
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
    // Which folders; their order is the collation's, tested on its own.
    QStringList children = shown.children(root);
    children.sort();
    EXPECT_EQ(children, c.children);
    EXPECT_EQ(shown.dialog.selectedFolder(), c.selected);
    EXPECT_EQ(shown.dialog.folderField()->text().toStdString(), c.selected);
  }
}

// A folder whose name is not UTF-8 (Latin-1 "år") shows decoded, is read
// by its bytes, and comes back as its bytes when chosen.
TEST(QtFolderChooser, ChoosesAFolderWhoseNameIsNotUtf8AsItsBytes) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/\xe5r/inner");
  dir.MakeDir("root/plain");
  const std::string root = dir.Path("root");
  const std::string latin = root + "/\xe5r";
  Shown shown(root);
  ASSERT_TRUE(shown.waitListed(root));
  QStringList names = shown.children(root);
  names.sort();
  EXPECT_EQ(names, (QStringList{"plain", QString::fromUtf8("\xef\xbf\xbdr")}));
  ASSERT_TRUE(shown.open(latin));
  EXPECT_EQ(shown.children(latin), QStringList{"inner"});
  shown.dialog.tree()->setCurrentIndex(shown.index(latin));
  EXPECT_EQ(shown.dialog.selectedFolder(), latin);
  shown.dialog.chooseButton()->click();
  EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(shown.dialog.chosen(), latin);
}

// LC_COLLATE set to `name` for one test, as the program takes it at start.
class Collation {
 public:
  explicit Collation(const char* name) : saved_(std::setlocale(LC_COLLATE, nullptr)) {
    ok_ = std::setlocale(LC_COLLATE, name) != nullptr;
  }
  ~Collation() {
    // No listing may be ordering while the collation changes back.
    EXPECT_TRUE(QTest::qWaitFor([] { return os::DetachedInFlight() == 0; }, 20000));
    std::setlocale(LC_COLLATE, saved_.c_str());
  }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

// The folders stand in the order of the main list: the user's collation,
// case aside; in the C locale by their bytes.
TEST(QtFolderChooser, OrdersFoldersAsTheMainListDoes) {
  testing_fixture::QtApp();
  TempDir dir;
  for (const char* name : {"Övrigt", "Ärenden", "zeta", "Årsbokslut", "Arkiv", "bok"}) {
    dir.MakeDir(std::string("Bokföring/") + name);
  }
  const std::string folder = dir.Path("Bokföring");
  struct Case {
    const char* collation;
    QStringList order;
  } cases[] = {
      {"sv_SE.UTF-8", {"Arkiv", "bok", "zeta", "Årsbokslut", "Ärenden", "Övrigt"}},
      {"C", {"Arkiv", "bok", "zeta", "Ärenden", "Årsbokslut", "Övrigt"}},
  };
  ASSERT_TRUE(QTest::qWaitFor([] { return os::DetachedInFlight() == 0; }, 20000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collation);
    Collation collation(c.collation);
    if (!collation.ok()) {
      ADD_FAILURE() << "no " << c.collation << " locale (scripts/install-deps.sh makes it)";
      continue;
    }
    Shown shown(folder);
    ASSERT_TRUE(shown.open(folder));
    EXPECT_EQ(shown.children(folder), c.order);
  }
}

// A path typed in the field (after Ctrl+L) is looked at and opened in the
// tree; one that is no folder is named in a message, and the selection
// stays. Typed and then "Välj": that folder is chosen.
TEST(QtFolderChooser, TakesATypedPath) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/a/b");
  dir.MakeDir("root/c");
  dir.Write("root/file.xml", "x");
  const std::string root = dir.Path("root");
  struct Case {
    const char* what;
    QString typed;
    bool choose;
    std::string selected;  // afterwards
    QString message;
    bool accepted;
  } cases[] = {
      {"absolute", QString::fromStdString(root + "/a/b"), false, root + "/a/b", "", false},
      {"relative to the selected folder", "a/../c", false, root + "/c", "", false},
      {"a file", "file.xml", false, root, "\u201dfile.xml\u201d är ingen katalog.", false},
      {"not there", QString::fromStdString(root + "/gone"), false, root,
       QString::fromStdString("\u201d" + root + "/gone\u201d är ingen katalog."), false},
      {"chosen with Välj", "a", true, root + "/a", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shown shown(root);
    ASSERT_TRUE(shown.waitListed(root));
    ASSERT_TRUE(shown.activate());
    shown.key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), shown.dialog.folderField());
    QTest::keyClicks(shown.dialog.folderField(), c.typed);
    if (c.choose) {
      shown.dialog.chooseButton()->click();
    } else {
      shown.key(Qt::Key_Return);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !shown.dialog.message()->text().isEmpty() || !shown.dialog.isVisible() ||
                 shown.dialog.selectedFolder() != root;
        },
        10000));
    EXPECT_EQ(shown.dialog.selectedFolder(), c.selected);
    EXPECT_EQ(shown.dialog.message()->text(), c.message);
    EXPECT_EQ(shown.dialog.isVisible(), !c.accepted);
    if (c.accepted) {
      EXPECT_EQ(shown.dialog.chosen(), c.selected);
    } else if (c.message.isEmpty()) {
      EXPECT_EQ(shown.dialog.folderField()->text().toStdString(), c.selected);
    }
  }
  // A folder picked in the tree after typing is the one "Välj" takes.
  Shown shown(root);
  ASSERT_TRUE(shown.waitListed(root));
  QTest::keyClicks(shown.dialog.folderField(), "a/b");
  shown.dialog.tree()->setCurrentIndex(shown.index(root + "/c"));
  EXPECT_EQ(shown.dialog.folderField()->text().toStdString(), root + "/c");
  shown.dialog.chooseButton()->click();
  EXPECT_EQ(shown.dialog.chosen(), root + "/c");
}

// Alt+Up, and Backspace in the tree, go to the parent folder; Backspace in
// the field edits the text.
TEST(QtFolderChooser, GoesToTheParentFolder) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/a/b");
  const std::string start = dir.Path("root/a/b");
  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool in_field;
    std::string selected;
  } cases[] = {
      {"Alt+Up", Qt::Key_Up, Qt::AltModifier, false, dir.Path("root/a")},
      {"Alt+Up in the field", Qt::Key_Up, Qt::AltModifier, true, dir.Path("root/a")},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, false, dir.Path("root/a")},
      {"Backspace in the field", Qt::Key_Backspace, Qt::NoModifier, true, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shown shown(start);
    ASSERT_TRUE(shown.waitListed(dir.Path("root")));
    ASSERT_TRUE(shown.activate());
    if (c.in_field) shown.dialog.folderField()->setFocus();
    shown.key(c.key, c.modifiers);
    EXPECT_EQ(shown.dialog.selectedFolder(), c.selected);
    shown.key(c.key, c.modifiers);
    if (!c.in_field || c.key != Qt::Key_Backspace) {
      EXPECT_EQ(shown.dialog.selectedFolder(), dir.Path("root"));
    }
  }
}

// "*" opens the selected folder alone: the folders known below it stay
// closed and unread.
TEST(QtFolderChooser, StarOpensTheSelectedFolderAlone) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/a/b/c");
  dir.MakeDir("root/a/d");
  const std::string root = dir.Path("root");
  Shown shown(root);
  ASSERT_TRUE(shown.waitListed(root));
  ASSERT_TRUE(shown.activate());
  shown.dialog.tree()->setCurrentIndex(shown.index(root + "/a"));
  shown.key(Qt::Key_Asterisk);
  ASSERT_TRUE(shown.waitListed(root + "/a"));
  EXPECT_TRUE(shown.dialog.tree()->isExpanded(shown.index(root + "/a")));
  EXPECT_EQ(shown.children(root + "/a"), (QStringList{"b", "d"}));
  EXPECT_FALSE(shown.dialog.tree()->isExpanded(shown.index(root + "/a/b")));
  EXPECT_FALSE(shown.dialog.listed(root + "/a/b"));
}

// Ctrl+H shows the hidden folders and hides them again; F5 and opening a
// folder again read it again, so a folder made or removed meanwhile shows
// as it is now.
TEST(QtFolderChooser, ShowsHiddenFoldersAndReadsAgain) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/.hidden");
  dir.MakeDir("root/old");
  const std::string root = dir.Path("root");
  Shown shown(root);
  ASSERT_TRUE(shown.open(root));
  ASSERT_TRUE(shown.activate());
  EXPECT_EQ(shown.children(root), QStringList{"old"});
  shown.key(Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(shown.waitListed(root));
  EXPECT_EQ(shown.children(root), (QStringList{".hidden", "old"}));
  shown.key(Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(shown.waitListed(root));
  EXPECT_EQ(shown.children(root), QStringList{"old"});

  dir.MakeDir("root/new");
  shown.key(Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.children(root).size() == 2; }, 10000));
  EXPECT_EQ(shown.children(root), (QStringList{"new", "old"}));

  dir.Remove("root/old");
  dir.Remove("root/new");
  dir.MakeDir("root/newer");
  shown.dialog.tree()->collapse(shown.index(root));
  shown.dialog.tree()->expand(shown.index(root));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.children(root) == QStringList{"newer"}; }, 10000));
  EXPECT_EQ(shown.children(root), QStringList{"newer"});
  // The selection stayed where it was through all of it.
  EXPECT_EQ(shown.dialog.selectedFolder(), root);
}

// Every folder has the one folder icon, a link to a folder the link icon.
TEST(QtFolderChooser, ShowsOneIconForFoldersAndTheLinkIconForLinks) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/a");
  dir.MakeDir("root/b");
  ASSERT_EQ(::symlink(dir.Path("root/a").c_str(), dir.Path("root/link").c_str()), 0);
  const std::string root = dir.Path("root");
  Shown shown(root);
  ASSERT_TRUE(shown.open(root));
  ASSERT_EQ(shown.children(root), (QStringList{"a", "b", "link"}));
  auto icon = [&](const char* name) {
    return qvariant_cast<QIcon>(shown.index(root + "/" + name).data(Qt::DecorationRole));
  };
  EXPECT_EQ(icon("a").cacheKey(), icon("b").cacheKey());
  auto image = [](const QIcon& i) { return i.pixmap(16, 16).toImage(); };
  QStyle* style = shown.dialog.style();
  EXPECT_EQ(image(icon("a")), image(style->standardIcon(QStyle::SP_DirIcon)));
  EXPECT_EQ(image(icon("link")), image(style->standardIcon(QStyle::SP_DirLinkIcon)));
  EXPECT_NE(image(icon("link")), image(icon("a")));
}

// Above the tree: "Hem", the start folder, and the user's bookmarks of
// local folders (bytes decoded from the URI), each opening its folder.
TEST(QtFolderChooser, OffersHomeTheStartFolderAndTheBookmarks) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("home");
  dir.MakeDir("root/Bokföring");
  dir.MakeDir("root/\xe5r");
  dir.Write("config/gtk-3.0/bookmarks", "file://" + dir.Path("root") + "/Bokf%C3%B6ring Böcker\n" +
                                            "file://" + dir.Path("root") + "/%E5r\n" +
                                            "sftp://server/srv Fjärran\n");
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_config_text = saved_config ? saved_config : "";
  ::setenv("HOME", dir.Path("home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", dir.Path("config").c_str(), 1);
  {
    Shown shown(dir.Path("root"));
    QListWidget* places = shown.dialog.places();
    ASSERT_TRUE(QTest::qWaitFor([&] { return places->count() >= 4; }, 10000));
    struct Expected {
      QString label;
      std::string path;
    };
    const std::vector<Expected> expected = {
        {"Hem", dir.Path("home")},
        {"root", dir.Path("root")},
        {"Böcker", dir.Path("root/Bokföring")},
        {QString::fromUtf8("\xef\xbf\xbdr"), dir.Path("root/\xe5r")},
    };
    std::vector<Expected> shown_places;
    for (int row = 0; row < places->count(); ++row) {
      shown_places.push_back({places->item(row)->text(),
                              places->item(row)->data(Qt::UserRole).toByteArray().toStdString()});
    }
    // The mounted shares of this machine stand between the start folder
    // and the bookmarks.
    ASSERT_GE(shown_places.size(), expected.size());
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(shown_places[i].label, expected[i].label);
      EXPECT_EQ(shown_places[i].path, expected[i].path);
    }
    for (std::size_t i = 2; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      const Expected& got = shown_places[shown_places.size() - expected.size() + i];
      EXPECT_EQ(got.label, e.label);
      EXPECT_EQ(got.path, e.path);
    }
    for (const Expected& place : shown_places) EXPECT_NE(place.label, "Fjärran");
    QListWidgetItem* latin = places->item(places->count() - 1);
    emit places->itemActivated(latin);
    EXPECT_EQ(shown.dialog.selectedFolder(), dir.Path("root/\xe5r"));
    ASSERT_TRUE(shown.waitListed(dir.Path("root")));
    EXPECT_EQ(shown.dialog.selectedFolder(), dir.Path("root/\xe5r"));
  }
  ::setenv("HOME", saved_home.c_str(), 1);
  if (saved_config) {
    ::setenv("XDG_CONFIG_HOME", saved_config_text.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// What a screen reader is told: the dialog's title once, the tree as
// "Kataloger", a field that can be typed in, and the focus on the start
// folder's row.
TEST(QtFolderChooser, NamesItsPartsForAScreenReader) {
  testing_fixture::QtApp();
  TempDir dir;
  dir.MakeDir("root/a");
  Shown shown(dir.Path("root/a"));
  ASSERT_TRUE(shown.activate());
  auto name = [](QObject* o) {
    return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
  };
  EXPECT_EQ(name(&shown.dialog), "Välj");
  EXPECT_EQ(name(shown.dialog.tree()), "Kataloger");
  EXPECT_EQ(name(shown.dialog.places()), "Platser");
  const QAccessible::State field =
      QAccessible::queryAccessibleInterface(shown.dialog.folderField())->state();
  EXPECT_TRUE(field.editable);
  EXPECT_FALSE(field.readOnly);
  EXPECT_EQ(QApplication::focusWidget(), shown.dialog.tree());
  EXPECT_EQ(shown.dialog.tree()->currentIndex(), shown.index(dir.Path("root/a")));
}

// A folder of 100,000 folders fills in while the window goes on taking
// input: an Escape typed as its rows begin to come in ends the chooser
// soon after. The bound is loose, for a loaded machine (ThreadSanitizer's
// pace has none); how long the window waits at most is measured in
// bench/, against a bare tree view. Under a sanitizer, which makes each row
// many times dearer (minutes for all of them), a fifth of the folders.
TEST(QtFolderChooser, AnswersAnEscapeWhileAHundredThousandFoldersFillIn) {
  testing_fixture::QtApp();
  TempDir dir;
  const std::string big = dir.Path("big");
  dir.MakeDir("big");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kFolders = 20000;
#else
  constexpr int kFolders = 100000;
#endif
  for (int i = 0; i < kFolders; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/m%06d", i);
    ASSERT_EQ(::mkdir((big + name).c_str(), 0755), 0) << name;
  }
  Shown shown(dir.path());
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
  EXPECT_GT(os::DetachedInFlight(), 0);
  share.fs()->Gone(false);
  EXPECT_TRUE(QTest::qWaitFor([] { return os::DetachedInFlight() == 0; }, 10000));
}

// The chooser as a user sees it, at a folder like a bookkeeper's: Swedish
// names in order, a Latin-1 name, a link with its emblem, the places above.
// Where VORANT_SHOT_DIR is set, the window's picture is kept there.
TEST(FolderChooserScreen, ShowsPlacesTreeAndField) {
  testing_fixture::QtApp();
  TempDir dir;
  for (const char* name : {"Arkiv", "Zeta", "Årsbokslut", "Ärenden", "Övrigt", "\xe5r"}) {
    dir.MakeDir(std::string("Bokföring/") + name);
  }
  dir.MakeDir("Bokföring/.dold");
  ASSERT_EQ(::symlink(dir.Path("Bokföring/Arkiv").c_str(), dir.Path("Bokföring/Länk").c_str()), 0);
  const std::string folder = dir.Path("Bokföring");
  Shown shown(folder);
  ASSERT_TRUE(shown.waitListed(folder));
  ASSERT_TRUE(shown.activate());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.dialog));
  QTest::qWait(200);  // painted
  QWidget& window = shown.dialog;
  const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
  const QImage image =
      (offscreen ? window.grab() : window.screen()->grabWindow(window.winId())).toImage();
  ASSERT_FALSE(image.isNull());
  // The tree's rows are drawn: its part of the picture is not one colour.
  const double ratio = window.devicePixelRatioF();
  const QRect tree(shown.dialog.tree()->mapTo(&window, QPoint(0, 0)) * ratio,
                   shown.dialog.tree()->size() * ratio);
  const QImage rows = image.copy(tree);
  bool drawn = false;
  for (int y = 0; y < rows.height() && !drawn; ++y) {
    for (int x = 0; x < rows.width() && !drawn; ++x) drawn = rows.pixel(x, y) != rows.pixel(0, 0);
  }
  EXPECT_TRUE(drawn);
  if (const char* shots = std::getenv("VORANT_SHOT_DIR"); shots && *shots) {
    QDir().mkpath(QString::fromLocal8Bit(shots));
    const QString file = QStringLiteral("%1/folder-chooser-%2-%3.png")
                             .arg(QString::fromLocal8Bit(shots), QGuiApplication::platformName())
                             .arg(ratio, 0, 'f', 2);
    EXPECT_TRUE(image.save(file)) << file.toStdString();
  }
}

// The mount points of network and FUSE file systems, as the kernel writes
// them (a space as \040); local and kernel file systems are no shares.
TEST(Places, SharesAreTheNetworkAndFuseMounts) {
  const std::string mounts =
      "/dev/vda1 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "server:/export /srv/nfs nfs4 rw,vers=4.2 0 0\n"
      "//filer/Ekonomi /mnt/Ekonomi\\040AB cifs rw 0 0\n"
      "fusectl /sys/fs/fuse/connections fusectl rw 0 0\n"
      "user@host:/home /home/u/fjärr fuse.sshfs rw 0 0\n"
      "/dev/sdb1 /media/u/USB\\011x fuseblk rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "short line\n";
  std::vector<std::string> paths;
  for (const qt::Place& place : qt::SharesFromMounts(mounts)) paths.push_back(place.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/srv/nfs", "/mnt/Ekonomi AB", "/home/u/fjärr",
                                             "/media/u/USB\tx"}));
}

// A bookmark is a "file://" URI, its bytes percent-encoded, and an
// optional label after a space; other schemes and hosts are no folders of
// this machine.
TEST(Places, BookmarksAreTheLocalFoldersAsBytes) {
  const std::string bookmarks =
      "file:///home/u/Bokf%C3%B6ring Bokföring 2014\n"
      "file:///srv/%E5r\n"
      "file://localhost/srv/lokal\r\n"
      "sftp://server/srv Fjärran\n"
      "file://server/srv/annan\n"
      "\n";
  struct Expected {
    std::string path, label;
  };
  const std::vector<Expected> expected = {
      {"/home/u/Bokföring", "Bokföring 2014"},
      {"/srv/\xe5r", ""},
      {"/srv/lokal", ""},
  };
  const std::vector<qt::Place> places = qt::PlacesFromBookmarks(bookmarks);
  ASSERT_EQ(places.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(places[i].path, expected[i].path);
    EXPECT_EQ(places[i].label, expected[i].label);
  }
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
