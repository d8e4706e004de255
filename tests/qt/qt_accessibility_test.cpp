// The main dialog as a screen reader reads it in the process, through
// QAccessible: every control has a name, the rows are read cell by cell
// with their headings, and the selected row says so.
#include "qt/main_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/qt/qt_test_app.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

using testing_fixture::EskdFile;
using testing_fixture::FakeSettings;
using testing_fixture::SilentMessages;
using testing_fixture::TempDir;

class AccessibilityTest : public ::testing::Test {
 protected:
  AccessibilityTest() {
    testing_fixture::QtApp();
    folder_.Write("a.xml", EskdFile("3.0", "556677-8899", "201412"));
    folder_.Write("b.xml", EskdFile("6.0", "212000-1355", "201412"));
    settings_.native["C:\\"] = folder_.path();
    settings_.native_otherwise = "/nonexistent";
    dialog_ = std::make_unique<qt::MainDialog>(settings_, messages_, chooser_);
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog_->reading(); }, 20000));
    // The view lays its rows out when it next takes its events, as it does
    // before a reader asks.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog_->fileList());
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->tableInterface()->rowCount() == 2; }, 2000));
  }

  // The names of a cell's column headings. Qt makes each heading's
  // interface anew for the asker and keeps it nowhere: once registered it
  // is deleted like any other.
  static QStringList Headings(QAccessibleTableCellInterface* cell) {
    QStringList names;
    for (QAccessibleInterface* heading : cell->columnHeaderCells()) {
      names << heading->text(QAccessible::Name);
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(heading));
    }
    return names;
  }

  TempDir folder_;
  FakeSettings settings_;
  SilentMessages messages_;
  testing_fixture::FakeChooser chooser_;
  std::unique_ptr<qt::MainDialog> dialog_;
};

TEST_F(AccessibilityTest, EachControlIsNamedAsAReaderShouldSayIt) {
  struct Case {
    QObject* control;
    QString name;
    QAccessible::Role role;
  } cases[] = {
      {dialog_->folderField(), QStringLiteral("Sökväg till eSKD-filer"), QAccessible::EditableText},
      {dialog_->browseButton(), QStringLiteral("Bläddra..."), QAccessible::Button},
      {dialog_->orgNrField(), QStringLiteral("Organisationsnr:"), QAccessible::EditableText},
      {dialog_->fileList(), QStringLiteral("eSKD-filer"), QAccessible::Tree},
      {dialog_->adaptButton(), QStringLiteral("Anpassa eSKD-fil"), QAccessible::Button},
      {dialog_->closeButton(), QStringLiteral("Stäng"), QAccessible::Button},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), c.name);
    EXPECT_EQ(a->role(), c.role);
    EXPECT_FALSE(a->state().invisible);
  }
  // The filter's label names it and still shows the template's text.
  auto* label = dialog_->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->buddy(), dialog_->orgNrField());
  EXPECT_EQ(label->text(), QStringLiteral("Organisationsnr:"));
}

TEST_F(AccessibilityTest, NothingInTheWholeTreeAReaderStopsAtIsNameless) {
  // Every visible object of the dialog's tree that a reader announces on
  // its own; scroll bars and the like are read by their value.
  const QSet<QAccessible::Role> named = {
      QAccessible::Dialog,       QAccessible::Grouping,    QAccessible::StaticText,
      QAccessible::EditableText, QAccessible::Button,      QAccessible::Tree,
      QAccessible::Table,        QAccessible::List,        QAccessible::Cell,
      QAccessible::TreeItem,     QAccessible::ColumnHeader};
  QStringList nameless;
  int visited = 0;
  std::function<void(QAccessibleInterface*, const QString&)> walk = [&](QAccessibleInterface* a,
                                                                        const QString& path) {
    if (!a || a->state().invisible) return;
    ++visited;
    if (named.contains(a->role()) && a->text(QAccessible::Name).trimmed().isEmpty()) {
      nameless << path + QStringLiteral(" role ") + QString::number(a->role());
    }
    for (int i = 0; i < a->childCount(); ++i) {
      walk(a->child(i), path + QLatin1Char('/') + QString::number(i));
    }
  };
  walk(QAccessible::queryAccessibleInterface(dialog_.get()), QStringLiteral("dialog"));
  EXPECT_GE(visited, 9 + 2 * 4 + 4);  // the controls, the two rows' cells, the headings
  EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AccessibilityTest, RowsAreReadAsFourCellsWithTheirHeadingsAndTheSelectedOneSaysSo) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog_->fileList());
  ASSERT_NE(list, nullptr);
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 4);
  const QStringList headings = {"Filnamn", "Org.nr.", "Period", "Status"};
  const QStringList rows[] = {{"a.xml", "556677-8899", "201412", "FEL"},
                              {"b.xml", "212000-1355", "201412", "OK"}};

  dialog_->fileList()->selectionModel()->select(
      dialog_->fileList()->listModel().index(1, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 4; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      QAccessibleInterface* cell = table->cellAt(row, column);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->text(QAccessible::Name), rows[row][column]);
      EXPECT_EQ(cell->state().selected, row == 1);
      QAccessibleTableCellInterface* c = cell->tableCellInterface();
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(Headings(c), QStringList{headings[column]});
    }
  }
  EXPECT_EQ(table->selectedRows(), QList<int>{1});

  // A refresh takes the selection away; the reader hears no row selected.
  dialog_->fileList()->setRows(dialog_->fileList()->rows());
  EXPECT_TRUE(QTest::qWaitFor([&] { return table->rowCount() == 2; }, 2000));
  EXPECT_TRUE(table->selectedRows().isEmpty());
  EXPECT_FALSE(table->cellAt(1, 0)->state().selected);
}

}  // namespace
