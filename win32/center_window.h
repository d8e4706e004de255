#pragma once

#include <windows.h>

namespace win32 {

// Centres dialog `dialog` over window `over`, or on the work area of the
// screen it is on when `over` is null; it stays inside that work area.
// Both templates sit at 0,0 and ask for no centring: centring is ours.
void CenterWindow(HWND dialog, HWND over);

}  // namespace win32
