// What the program's small boxes (the About box, the help) share.
#pragma once

#include <windows.h>

namespace win32 {

// WM_COMMAND of a box that keeps nothing: "OK", Enter, Escape and the close
// box end it with that command; TRUE when the command was one of those.
inline INT_PTR EndOnOkOrCancel(HWND box, WPARAM wParam) {
  if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
  EndDialog(box, LOWORD(wParam));
  return TRUE;
}

}  // namespace win32
