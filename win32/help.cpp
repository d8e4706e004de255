#include "win32/help.h"

#include <algorithm>
#include <string>

#include "dialog/help.h"
#include "win32/box.h"
#include "win32/center_window.h"
#include "win32/dpi.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace win32 {
namespace {

RECT ChildRect(HWND dialog, int id) {
  RECT rect{};
  HWND child = GetDlgItem(dialog, id);
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// A message box would break the help's lines again at a width of its own;
// this box takes the width of the longest line instead, so that the text
// reads as it was written.
void Layout(HWND dialog, const std::wstring& text) {
  HWND label = GetDlgItem(dialog, IDC_HELPTEXT);
  SetWindowTextW(label, text.c_str());

  // The size of the text in the dialog's font, drawn as the static control
  // draws it.
  RECT size{};
  HDC dc = GetDC(label);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &size,
            DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(label, dc);

  RECT margin{HELP_MARGIN, HELP_MARGIN, 0, 0};
  MapDialogRect(dialog, &margin);
  const RECT text_at = ChildRect(dialog, IDC_HELPTEXT);
  const RECT ok_at = ChildRect(dialog, IDOK);
  const LONG text_width = size.right - size.left + 1;
  const LONG text_height = size.bottom - size.top;
  const LONG ok_width = ok_at.right - ok_at.left;
  const LONG ok_height = ok_at.bottom - ok_at.top;

  const LONG client_width =
      std::max(text_at.left + text_width + margin.left, ok_width + 2 * margin.left);
  const LONG ok_top = text_at.top + text_height + margin.top;
  const LONG client_height = ok_top + ok_height + margin.top;
  SetWindowPos(label, nullptr, text_at.left, text_at.top, text_width, text_height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, (client_width - ok_width) / 2, ok_top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  RECT frame{0, 0, client_width, client_height};
  // The frame as wide as it is at the box's DPI.
  AdjustWindowRectForDpi(frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)),
                         DpiOfWindow(dialog));
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The system's information icon, as message boxes show it. IDI_ names are
// numbers, the same for the wide function.
LPCWSTR InformationIcon() { return reinterpret_cast<LPCWSTR>(IDI_INFORMATION); }

INT_PTR CALLBACK HelpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageW(dialog, IDC_HELPICON, STM_SETICON,
                          reinterpret_cast<WPARAM>(LoadIconW(nullptr, InformationIcon())), 0);
      Layout(dialog, Widen(dialog::HelpText()));
      CenterWindow(dialog, GetWindow(dialog, GW_OWNER));
      return TRUE;
    // F1 in the help itself: it is already shown.
    case WM_HELP: return TRUE;
    case WM_COMMAND: return EndOnOkOrCancel(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

void OnHelp(HWND owner) {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_HELP), owner, &HelpProc, 0);
}

}  // namespace win32
