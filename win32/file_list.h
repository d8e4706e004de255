// The file list of the main dialog: a report-style list view whose rows
// this class draws itself, one row per eSKD file in the order the core
// lists them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "eskd/listing.h"

namespace win32 {

class FileList {
 public:
  // Operates the list-view control `hwnd` from now on.
  void Attach(HWND hwnd);
  HWND Handle() const { return hwnd_; }

  // Appends a left-aligned column; a negative `subItem` sets none. The
  // width is in pixels of a 96-DPI screen: the column is as wide at the
  // list's DPI.
  void InsertColumn(int index, const wchar_t* heading, int width, int subItem);
  // The list's window has moved to a screen of `dpi`: the columns take
  // their widths for it.
  void OnDpiChanged(UINT dpi);

  // Replaces every row, with the selection. The rows stand in the order
  // given; each list item carries its index into `rows`, so that what is
  // drawn and adapted is always the row the user sees.
  void SetRows(std::vector<eskd::FileRow> rows);
  const std::vector<eskd::FileRow>& Rows() const { return rows_; }

  // The selected row as an index into Rows(), if any.
  std::optional<std::size_t> SelectedRow() const;

  // While the folder is read, the list shows the wait cursor and keeps its
  // rows, and a click or key selects nothing: the rows are about to be
  // replaced.
  void SetBusy(bool busy);
  // WM_SETCURSOR that reached the dialog for `window` under the mouse:
  // TRUE when the list showed the wait cursor itself.
  BOOL OnSetCursor(HWND window, UINT hitTest) const;
  // LVN_ITEMCHANGING of the list: TRUE refuses the change.
  BOOL OnItemChanging(const NMLISTVIEW& change) const;

  // The text shown in cell `subItem` of row `row`: sub-item n shows column
  // n of dialog::kColumns, as dialog::CellText gives it.
  std::wstring CellText(std::size_t row, int subItem) const;

  // Paints one row: the whole rectangle in the highlight or window colour,
  // then each column's text from the cell's top-left corner, cut with an
  // ellipsis inside the cell and drawn literally ("A&B.xml" shows its "&").
  void DrawItem(const DRAWITEMSTRUCT& item) const;

 private:
  // The row behind list item `item`, if the item exists.
  std::optional<std::size_t> RowOfItem(int item) const;
  static int CALLBACK CompareRows(LPARAM row1, LPARAM row2, LPARAM);
  // The list's own messages, before the control's handling.
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);

  // Whether the mouse is over the list or its header.
  bool MouseOver() const;

  HWND hwnd_ = nullptr;
  // Each column's width at 96 DPI, by column index.
  std::vector<int> column_widths_;
  std::vector<eskd::FileRow> rows_;
  bool busy_ = false;
};

}  // namespace win32
