// Windows-1252, the code page of the eSKD files, at the edge where their
// bytes meet the screen. Qt has no codec for it, and the few bytes that
// differ from Latin-1 fit in one small table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace ui {

// Every byte gives one character: 0x80 to 0x9F as Windows-1252 has them;
// the five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep
// their C1 control value, as Windows itself decodes them.
QString DecodeWindows1252(std::string_view bytes);

// The bytes of `text` in Windows-1252, or nothing when a character has no
// byte there (such a text can never begin an organisation number read
// from a file).
std::optional<std::string> EncodeWindows1252(const QString& text);

}  // namespace ui
