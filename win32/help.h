// F1 in either dialog: the help text of dialog/help.h in a box of its own,
// as wide as its lines (template 103).
#pragma once

#include <windows.h>

namespace win32 {

// Shows the help over `owner` and returns when it is closed.
void OnHelp(HWND owner);

}  // namespace win32
