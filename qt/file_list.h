// The file list of the main dialog: one row per eSKD file in the order the
// core lists them, each cell the text dialog/columns.h gives it, painted by
// the list's row delegate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>
#include <QTreeView>

#include "eskd/listing.h"

namespace qt {

// The rows as the core gives them (bytes) and the column headings. The
// texts shown are decoded only when asked for, so that a refresh costs no
// more than the listing itself.
class FileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void appendColumn(const QString& heading);
  // Replaces every row in one reset; the selection goes with the old rows.
  void setRows(std::vector<eskd::FileRow> rows);
  const std::vector<eskd::FileRow>& rows() const { return rows_; }
  // The text shown in a cell (dialog::CellText).
  QString cellText(int row, int column) const;

 private:
  QStringList headings_;
  std::vector<eskd::FileRow> rows_;
};

// Report list with single selection that stays visible without focus,
// headers that are not buttons and rows of one fixed height.
class FileList : public QTreeView {
  Q_OBJECT

 public:
  explicit FileList(QWidget* parent = nullptr);

  // Appends a column with its heading and width in pixels.
  void insertColumn(const QString& heading, int width);
  void setRows(std::vector<eskd::FileRow> rows);
  const std::vector<eskd::FileRow>& rows() const { return model_.rows(); }
  FileListModel& listModel() { return model_; }
  const FileListModel& listModel() const { return model_; }
  // The selected row, if any.
  std::optional<int> selectedRow() const;

  // While the folder is read, the list shows the wait cursor and keeps its
  // rows, and a click or key selects nothing: the rows are about to be
  // replaced.
  void setBusy(bool busy);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  FileListModel model_;
  bool busy_ = false;
};

}  // namespace qt
