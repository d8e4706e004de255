#include "qt/my_list.h"

#include <algorithm>
#include <utility>

#include <QFile>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include "qt/qt_windows1252.h"

namespace qt {

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return CellText(index.row(), index.column());
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= headings_.size()) return {};
  if (role == Qt::DisplayRole) return headings_[section];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void FileListModel::AppendColumn(const QString& heading) {
  const int column = static_cast<int>(headings_.size());
  beginInsertColumns({}, column, column);
  headings_.append(heading);
  endInsertColumns();
}

void FileListModel::SetRows(std::vector<eskd::FileRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QString FileListModel::CellText(int row, int column) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
  const eskd::FileRow& r = rows_[static_cast<std::size_t>(row)];
  switch (column) {
    case 0:
      return QFile::decodeName(
          QByteArray::fromRawData(r.name.data(), static_cast<qsizetype>(r.name.size())));
    case 1: return DecodeWindows1252(r.org_number);
    case 2: return DecodeWindows1252(r.period);
    case 3: return DecodeWindows1252(r.status);
    default: return {};
  }
}

namespace {

// Every row is as high as the list's font needs and no higher, whatever it
// shows; the view then never has to measure a row.
class FixedRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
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

CMyList::CMyList(QWidget* parent) : QTreeView(parent) {
  setHeader(new ListHeader(this));
  setModel(&model_);
  setItemDelegate(new FixedRowDelegate(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(false);
  header()->setSectionsMovable(false);
  header()->setHighlightSections(false);
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(0);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CMyList::InsertColumn(const QString& heading, int width) {
  model_.AppendColumn(heading);
  header()->resizeSection(model_.columnCount() - 1, width);
}

void CMyList::SetRows(std::vector<eskd::FileRow> rows) { model_.SetRows(std::move(rows)); }

std::optional<int> CMyList::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().row();
}

void CMyList::SetBusy(bool busy) {
  busy_ = busy;
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

QItemSelectionModel::SelectionFlags CMyList::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
  if (busy_) return QItemSelectionModel::NoUpdate;
  return QTreeView::selectionCommand(index, event);
}

void CMyList::DrawItem(QPainter& painter, int row, bool selected, const QRect& rect) const {
  // The active colours also when the list has no focus: the selected file
  // stays plainly marked while the user works in the filter or on a button.
  const QPalette& pal = palette();
  painter.fillRect(rect,
                   pal.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
  painter.save();
  painter.setPen(
      pal.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
  const QFontMetrics metrics = painter.fontMetrics();
  int x = rect.left();
  for (int column = 0; column < model_.columnCount(); ++column) {
    const int width = header()->sectionSize(column);
    const QRect cell(x, rect.top(), width, rect.height());
    x += width;
    if (width <= 0) continue;
    // Text is drawn as it stands: an "&" in a file name is part of the name.
    const QString text = metrics.elidedText(model_.CellText(row, column), Qt::ElideRight, width);
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
  }
  painter.restore();
}

void CMyList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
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

void CMyList::focusInEvent(QFocusEvent* event) {
  // Qt's view makes the first row current when it gets the focus without
  // one, and the first Down then moves on to the second row. A list view
  // has no current row until a key or a click gives it one, so the first
  // Down lands on the first row.
  const bool had_current = currentIndex().isValid();
  QTreeView::focusInEvent(event);
  if (!had_current && !selectionModel()->hasSelection()) selectionModel()->clearCurrentIndex();
}

void CMyList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const {
  // The row runs from the first column's left edge (which moves when the
  // list is scrolled sideways) across the columns, and at least to the
  // right edge of the view so that a selected row is marked from side to side.
  const int left = -header()->offset();
  const int width = std::max(header()->length(), viewport()->width() - left);
  const QRect rect(left, option.rect.top(), width, option.rect.height());
  DrawItem(*painter, index.row(), selectionModel()->isSelected(index), rect);
}

}  // namespace qt
