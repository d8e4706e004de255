// The Windows dialog's file list: the report-style list-view control of the
// main dialog, which this fills with the rows and draws row by row.
#include "win32/file_list.h"

#include <algorithm>
#include <utility>

#include "dialog/columns.h"
#include "win32/dpi.h"
#include "win32/text.h"

namespace win32 {

void FileList::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  SetWindowSubclass(hwnd, &FileList::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK FileList::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR self) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &FileList::SubclassProc, 0);
  const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
  // Per-monitor v2: the dialog manager has given the list the font of the
  // new DPI, and the control may have scaled its columns on its own; the
  // widths are set from their 96-DPI values, so they are right either way.
  if (message == WM_DPICHANGED_AFTERPARENT) {
    reinterpret_cast<FileList*>(self)->OnDpiChanged(DpiOfWindow(hwnd));
  }
  return result;
}

void FileList::InsertColumn(int index, const wchar_t* heading, int width, int subItem) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
  column.fmt = LVCFMT_LEFT;
  column.cx = ScaleToDpi(width, DpiOfWindow(hwnd_));
  column.pszText = const_cast<wchar_t*>(heading);
  if (subItem >= 0) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = subItem;
  }
  const auto at = SendMessageW(hwnd_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                               reinterpret_cast<LPARAM>(&column));
  if (at < 0) return;
  column_widths_.insert(
      column_widths_.begin() + std::min(static_cast<std::size_t>(at), column_widths_.size()),
      width);
}

void FileList::OnDpiChanged(UINT dpi) {
  for (std::size_t i = 0; i < column_widths_.size(); ++i) {
    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(ScaleToDpi(column_widths_[i], dpi), 0));
  }
}

void FileList::SetRows(std::vector<eskd::FileRow> rows) {
  // One repaint for the whole list instead of one per inserted row.
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
  rows_ = std::move(rows);
  SendMessageW(hwnd_, LVM_SETITEMCOUNT, rows_.size(), 0);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    std::wstring text = CellText(i, 0);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = text.data();
    item.lParam = static_cast<LPARAM>(i);
    const LRESULT index = SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (index < 0) continue;
    for (int subItem = 1; subItem < static_cast<int>(dialog::kColumns.size()); ++subItem) {
      text = CellText(i, subItem);
      LVITEMW cell{};
      cell.iSubItem = subItem;
      cell.pszText = text.data();
      SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&cell));
    }
  }
  // The template asks the list view to sort (LVS_SORTASCENDING), which it
  // does by its own comparison of the names as rows go in; this puts them
  // back in list order, the core's.
  SendMessageW(hwnd_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&FileList::CompareRows));
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

namespace {

// One of the system's cursors. Their names (IDC_WAIT, IDC_ARROW) are
// resource numbers in the narrow spelling; the wide call takes the same
// number.
HCURSOR SystemCursor(LPCSTR name) {
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
}

}  // namespace

void FileList::SetBusy(bool busy) {
  busy_ = busy;
  // The system asks for the cursor only when the mouse moves: one that
  // rests on the list changes now.
  if (MouseOver()) SetCursor(SystemCursor(busy ? IDC_WAIT : IDC_ARROW));
}

BOOL FileList::OnSetCursor(HWND window, UINT hitTest) const {
  if (!busy_ || hitTest != HTCLIENT || !(window == hwnd_ || IsChild(hwnd_, window))) {
    return FALSE;
  }
  SetCursor(SystemCursor(IDC_WAIT));
  return TRUE;
}

BOOL FileList::OnItemChanging(const NMLISTVIEW& change) const {
  const bool selection =
      (change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED);
  return busy_ && selection;
}

bool FileList::MouseOver() const {
  POINT point;
  if (!hwnd_ || !GetCursorPos(&point)) return false;
  const HWND under = WindowFromPoint(point);
  return under == hwnd_ || IsChild(hwnd_, under);
}

int CALLBACK FileList::CompareRows(LPARAM row1, LPARAM row2, LPARAM) {
  return row1 < row2 ? -1 : row1 > row2 ? 1 : 0;
}

std::optional<std::size_t> FileList::RowOfItem(int item) const {
  if (item < 0) return std::nullopt;
  LVITEMW query{};
  query.mask = LVIF_PARAM;
  query.iItem = item;
  if (!SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) {
    return std::nullopt;
  }
  const auto row = static_cast<std::size_t>(query.lParam);
  if (row >= rows_.size()) return std::nullopt;
  return row;
}

std::optional<std::size_t> FileList::SelectedRow() const {
  const auto item = static_cast<int>(
      SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return RowOfItem(item);
}

std::wstring FileList::CellText(std::size_t row, int subItem) const {
  if (row >= rows_.size() || subItem < 0) return {};
  // The one place where a cell's text becomes the UTF-16 of the W functions.
  return Widen(dialog::CellText(rows_[row], static_cast<std::size_t>(subItem)));
}

void FileList::DrawItem(const DRAWITEMSTRUCT& item) const {
  const int itemIndex = static_cast<int>(item.itemID);
  const std::optional<std::size_t> row = RowOfItem(itemIndex);
  // The control's own state decides, not the bits handed over: with the
  // focus elsewhere not every list view reports the selection there.
  const bool selected =
      (item.itemState & ODS_SELECTED) ||
      (SendMessageW(hwnd_, LVM_GETITEMSTATE, item.itemID, LVIS_SELECTED) & LVIS_SELECTED);

  const HDC dc = item.hDC;
  const int saved = SaveDC(dc);
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // The text goes onto the colour just filled in; an opaque background as
  // handed over would paint the window colour behind each text.
  SetBkMode(dc, TRANSPARENT);

  int x = item.rcItem.left;
  for (int column = 0;; ++column) {
    LVCOLUMNW info{};
    info.mask = LVCF_SUBITEM;
    if (!SendMessageW(hwnd_, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                      reinterpret_cast<LPARAM>(&info))) {
      break;
    }
    const int width = static_cast<int>(SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, column, 0));
    if (row && width > 0) {
      RECT cell{x, item.rcItem.top, x + width, item.rcItem.bottom};
      std::wstring text = CellText(*row, info.iSubItem);
      DrawTextW(dc, text.data(), static_cast<int>(text.size()), &cell,
                DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
    }
    x += width;
  }
  RestoreDC(dc, saved);
}

}  // namespace win32
