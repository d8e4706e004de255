// Windows-1252, the code page of the eSKD files, at the edge where their
// bytes meet the screen. The table is text/'s; this only makes Qt text of it.
#pragma once

#include <string_view>

#include <QString>

namespace qt {

// Every byte gives one character, as text::Cp1252ToCodePoint says.
QString decodeWindows1252(std::string_view bytes);

}  // namespace qt
