// Text at the edge of the Win32 dialog: the program keeps UTF-8 inside and
// file contents as Windows-1252 bytes; the window functions take UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// UTF-8 (file names, folders, messages) as the UTF-16 the W functions take.
std::wstring Widen(std::string_view utf8);
// UTF-16 from a window as UTF-8.
std::string Narrow(std::wstring_view utf16);
// Bytes of an eSKD file (organisation number, period) as UTF-16.
std::wstring WidenCp1252(std::string_view bytes);

}  // namespace win32
