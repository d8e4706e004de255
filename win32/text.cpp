#include "win32/text.h"

#include "text/windows1252.h"

namespace win32 {

// wchar_t holds UTF-16 code units on Windows, so the two string types share
// one representation.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring Widen(std::string_view utf8) {
  const std::u16string wide = text::Utf8ToUtf16(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

std::string Narrow(std::wstring_view utf16) {
  return text::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

std::wstring WidenCp1252(std::string_view bytes) { return Widen(text::Cp1252ToUtf8(bytes)); }

}  // namespace win32
