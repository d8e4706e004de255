// The shell's folder chooser: the caller fills in a title and an optional
// start folder, calls Browse and reads the chosen folder. The tree starts
// at the desktop.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

class CDirDialog {
 public:
  // Output: the chosen folder's path after Browse returned TRUE.
  std::wstring m_strChosenFolder;
  // Input: the folder selected when the chooser opens; empty selects none.
  std::wstring m_strStartFolder;
  // Input: the text above the tree; empty shows "Open".
  std::wstring m_strTitle;

  // Shows the chooser owned by `owner` (may be null) and waits. TRUE when
  // a file-system folder was confirmed; FALSE when the user cancelled or a
  // step failed, and then the outputs are not to be used.
  BOOL Browse(HWND owner);

 private:
  static int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM param, LPARAM data);
};

}  // namespace win32
