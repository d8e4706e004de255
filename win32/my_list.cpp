#include "win32/my_list.h"

#include <algorithm>
#include <utility>

#include "win32/dpi.h"
#include "win32/text.h"

namespace win32 {

void CMyList::Attach(HWND hwnd) {
  m_hWnd = hwnd;
  SetWindowSubclass(hwnd, &CMyList::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK CMyList::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR self) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &CMyList::SubclassProc, 0);
  const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
  // Per-monitor v2: the dialog manager has given the list the font of the
  // new DPI, and the control may have scaled its columns on its own; the
  // widths are set from their 96-DPI values, so they are right either way.
  if (message == WM_DPICHANGED_AFTERPARENT) {
    reinterpret_cast<CMyList*>(self)->OnDpiChanged(DpiOfWindow(hwnd));
  }
  return result;
}

void CMyList::InsertColumn(int index, const wchar_t* heading, int width, int subItem) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
  column.fmt = LVCFMT_LEFT;
  column.cx = ScaleToDpi(width, DpiOfWindow(m_hWnd));
  column.pszText = const_cast<wchar_t*>(heading);
  if (subItem >= 0) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = subItem;
  }
  const auto at = SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                               reinterpret_cast<LPARAM>(&column));
  if (at < 0) return;
  m_columnWidths.insert(
      m_columnWidths.begin() + std::min(static_cast<std::size_t>(at), m_columnWidths.size()),
      width);
}

void CMyList::OnDpiChanged(UINT dpi) {
  for (std::size_t i = 0; i < m_columnWidths.size(); ++i) {
    SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(ScaleToDpi(m_columnWidths[i], dpi), 0));
  }
}

void CMyList::SetRows(std::vector<eskd::FileRow> rows) {
  // One repaint for the whole list instead of one per inserted row.
  SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
  SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
  m_rows = std::move(rows);
  SendMessageW(m_hWnd, LVM_SETITEMCOUNT, m_rows.size(), 0);
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    std::wstring text = CellText(i, 0);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = text.data();
    item.lParam = static_cast<LPARAM>(i);
    const LRESULT index = SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (index < 0) continue;
    for (int subItem = 1; subItem <= 3; ++subItem) {
      text = CellText(i, subItem);
      LVITEMW cell{};
      cell.iSubItem = subItem;
      cell.pszText = text.data();
      SendMessageW(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&cell));
    }
  }
  // Some list views sort an owner-drawn list by their own comparison of the
  // names as rows go in, others leave it; this puts it back in list order.
  SendMessageW(m_hWnd, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CMyList::CompareRows));
  SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

namespace {

// One of the system's cursors. Their names (IDC_WAIT, IDC_ARROW) are
// resource numbers in the narrow spelling; the wide call takes the same
// number.
HCURSOR SystemCursor(LPCSTR name) {
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
}

}  // namespace

void CMyList::SetBusy(bool busy) {
  m_bBusy = busy;
  // The system asks for the cursor only when the mouse moves: one that
  // rests on the list changes now.
  if (MouseOver()) SetCursor(SystemCursor(busy ? IDC_WAIT : IDC_ARROW));
}

BOOL CMyList::OnSetCursor(HWND window, UINT hitTest) const {
  if (!m_bBusy || hitTest != HTCLIENT || !(window == m_hWnd || IsChild(m_hWnd, window))) {
    return FALSE;
  }
  SetCursor(SystemCursor(IDC_WAIT));
  return TRUE;
}

BOOL CMyList::OnItemChanging(const NMLISTVIEW& change) const {
  const bool selection =
      (change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED);
  return m_bBusy && selection;
}

bool CMyList::MouseOver() const {
  POINT point;
  if (!m_hWnd || !GetCursorPos(&point)) return false;
  const HWND under = WindowFromPoint(point);
  return under == m_hWnd || IsChild(m_hWnd, under);
}

int CALLBACK CMyList::CompareRows(LPARAM row1, LPARAM row2, LPARAM) {
  return row1 < row2 ? -1 : row1 > row2 ? 1 : 0;
}

std::optional<std::size_t> CMyList::RowOfItem(int item) const {
  if (item < 0) return std::nullopt;
  LVITEMW query{};
  query.mask = LVIF_PARAM;
  query.iItem = item;
  if (!SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) {
    return std::nullopt;
  }
  const auto row = static_cast<std::size_t>(query.lParam);
  if (row >= m_rows.size()) return std::nullopt;
  return row;
}

std::optional<std::size_t> CMyList::SelectedRow() const {
  const auto item = static_cast<int>(
      SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return RowOfItem(item);
}

std::wstring CMyList::CellText(std::size_t row, int subItem) const {
  const eskd::FileRow& r = m_rows[row];
  switch (subItem) {
    case 0: return Widen(r.name);
    case 1: return WidenCp1252(r.org_number);
    case 2: return WidenCp1252(r.period);
    case 3: return WidenCp1252(r.status);
    default: return {};
  }
}

void CMyList::DrawItem(const DRAWITEMSTRUCT& item) const {
  const int itemIndex = static_cast<int>(item.itemID);
  const std::optional<std::size_t> row = RowOfItem(itemIndex);
  // The control's own state decides, not the bits handed over: with the
  // focus elsewhere not every list view reports the selection there.
  const bool selected =
      (item.itemState & ODS_SELECTED) ||
      (SendMessageW(m_hWnd, LVM_GETITEMSTATE, item.itemID, LVIS_SELECTED) & LVIS_SELECTED);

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
    if (!SendMessageW(m_hWnd, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                      reinterpret_cast<LPARAM>(&info))) {
      break;
    }
    const int width = static_cast<int>(SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, column, 0));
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
