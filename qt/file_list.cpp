#include "qt/file_list.h"

#include <algorithm>
#include <utility>

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include "dialog/columns.h"

namespace qt {

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return cellText(index.row(), index.column());
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= headings_.size()) return {};
  if (role == Qt::DisplayRole) return headings_[section];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void FileListModel::appendColumn(const QString& heading) {
  const int column = static_cast<int>(headings_.size());
  beginInsertColumns({}, column, column);
  headings_.append(heading);
  endInsertColumns();
}

void FileListModel::setRows(std::vector<eskd::FileRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QString FileListModel::cellText(int row, int column) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column < 0) return {};
  // The one place where a cell's text becomes Qt's.
  return QString::fromStdString(
      dialog::CellText(rows_[static_cast<std::size_t>(row)], static_cast<std::size_t>(column)));
}

namespace {

// Paints the rows, one cell at a time, as a list view draws its rows: the
// cell in the highlight or base colour, then its text from the cell's
// top-left corner, cut with an ellipsis inside the cell. The last column's
// cell runs on to the view's right edge, so that a selected row is marked
// from side to side. Only the selection counts: focus, the current row and
// the mouse do not change the look.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QRect fill = option.rect;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view && index.column() == index.model()->columnCount(index.parent()) - 1) {
      fill.setRight(std::max(fill.right(), view->viewport()->width() - 1));
    }
    // The active colours also when the list has no focus: the selected
    // file stays plainly marked while the user works in the filter or on
    // a button.
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(fill, option.palette.color(QPalette::Active,
                                                 selected ? QPalette::Highlight : QPalette::Base));
    if (option.rect.width() > 0) {
      painter->setFont(option.font);
      painter->setPen(option.palette.color(QPalette::Active,
                                           selected ? QPalette::HighlightedText : QPalette::Text));
      // Text is drawn as it stands: an "&" in a file name is part of the name.
      const QString text = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                             Qt::ElideRight, option.rect.width());
      painter->setClipRect(option.rect, Qt::IntersectClip);
      painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter->restore();
  }

  // Every row is as high as the list's font needs and no higher, whatever
  // it shows; the view then never has to measure a row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {0, option.fontMetrics.height() + 2};
  }
};

// A header drawn across the whole list: past the last column it draws one
// more, empty section, as a list view's header does, so that the bar does
// not stop short of the list's right edge. The columns keep their widths.
class ListHeader : public QHeaderView {
 public:
  explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QHeaderView::paintEvent(event);
    const int end =
        count() == 0 ? 0 : sectionViewportPosition(count() - 1) + sectionSize(count() - 1);
    const QRect rest = QRect(end, 0, viewport()->width() - end, viewport()->height());
    if (rest.width() <= 0 || !rest.intersects(event->rect())) return;
    QPainter painter(viewport());
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rest;
    option.section = count();
    option.position = QStyleOptionHeader::End;
    option.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    if (isEnabled()) option.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_Header, &option, &painter, this);
  }
};

}  // namespace

FileList::FileList(QWidget* parent) : QTreeView(parent) {
  setHeader(new ListHeader(this));
  setModel(&model_);
  setItemDelegate(new RowDelegate(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  header()->setSectionsClickable(false);
  header()->setSectionsMovable(false);
  header()->setHighlightSections(false);
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(0);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void FileList::insertColumn(const QString& heading, int width) {
  model_.appendColumn(heading);
  header()->resizeSection(model_.columnCount() - 1, width);
}

void FileList::setRows(std::vector<eskd::FileRow> rows) { model_.setRows(std::move(rows)); }

std::optional<int> FileList::selectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().row();
}

void FileList::setBusy(bool busy) {
  busy_ = busy;
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

QItemSelectionModel::SelectionFlags FileList::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
  if (busy_) return QItemSelectionModel::NoUpdate;
  return QTreeView::selectionCommand(index, event);
}

void FileList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTreeView::selectionChanged(selected, deselected);
  // The view repaints only the cells of a row whose selection changed; the
  // row is drawn on past the last column, and that part must follow too.
  for (const QItemSelection* ranges : {&selected, &deselected}) {
    for (const QItemSelectionRange& range : *ranges) {
      const QRect top = visualRect(model_.index(range.top(), 0));
      const QRect bottom = visualRect(model_.index(range.bottom(), 0));
      if (!top.isValid() || !bottom.isValid()) continue;
      viewport()->update(QRect(0, top.top(), viewport()->width(), bottom.bottom() - top.top() + 1));
    }
  }
}

void FileList::focusInEvent(QFocusEvent* event) {
  // Qt's view makes the first row current when it gets the focus without
  // one, and the first Down then moves on to the second row. A list view
  // has no current row until a key or a click gives it one, so the first
  // Down lands on the first row.
  const bool had_current = currentIndex().isValid();
  QTreeView::focusInEvent(event);
  if (!had_current && !selectionModel()->hasSelection()) selectionModel()->clearCurrentIndex();
}

}  // namespace qt
