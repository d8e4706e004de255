#include "win32/about_dialog.h"

#include "win32/box.h"
#include "win32/center_window.h"
#include "win32/help.h"
#include "win32/resource.h"

namespace win32 {

INT_PTR AboutDialog::Run(HWND owner) {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner,
                         &AboutDialog::DialogProc, 0);
}

INT_PTR CALLBACK AboutDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: CenterWindow(hwnd, GetWindow(hwnd, GW_OWNER)); return TRUE;
    case WM_HELP:
      if (IsWindowEnabled(hwnd)) OnHelp(hwnd);
      return TRUE;
    case WM_COMMAND: return EndOnOkOrCancel(hwnd, wParam);
    default: return FALSE;
  }
}

}  // namespace win32
