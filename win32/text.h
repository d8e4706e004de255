// Text at the edge of the Win32 dialog: the program keeps UTF-8 inside and
// file contents as Windows-1252 bytes; the window functions take UTF-16.
// The conversion itself is text/'s, one for the whole program.
#pragma once

#include <string>
#include <string_view>

#include "text/windows1252.h"

namespace win32 {

// UTF-8 (file names, folders, messages) as the UTF-16 the W functions take.
inline std::wstring Widen(std::string_view utf8) { return text::Utf8ToWide(utf8); }
// UTF-16 from a window as UTF-8.
inline std::string Narrow(std::wstring_view utf16) { return text::WideToUtf8(utf16); }

}  // namespace win32
