// The About box: the program's icon, version line and copyright notice.
#pragma once

#include <windows.h>

namespace win32 {

class AboutDialog {
 public:
  // Runs the box modally over `owner`, which takes no input meanwhile.
  INT_PTR Run(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace win32
