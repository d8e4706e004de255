// F1 in either dialog: the help text of dialog/help.h in a message box.
#pragma once

#include <windows.h>

namespace win32 {

// Shows the help over `owner` and returns when it is closed. F1 pressed in
// the help box itself reaches its owner again; the box already open then
// stays the only one.
void OnHelp(HWND owner);

}  // namespace win32
