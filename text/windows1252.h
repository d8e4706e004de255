// Windows-1252, the code page of the eSKD files and of the accounting
// program's settings, and the UTF-8 used everywhere inside this program.
// One table serves the settings readers, the command line and the dialogs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The character of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their C1 control
// value, as Windows itself decodes them.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a character, or nothing when it has none.
std::optional<unsigned char> CodePointToCp1252(char32_t c);

// Windows-1252 bytes as UTF-8.
std::string Cp1252ToUtf8(std::string_view cp1252);

// UTF-8 as Windows-1252, or nothing when a character has no byte there or
// the text is no valid UTF-8. The filter of the list is converted so: a
// text that cannot be written in Windows-1252 begins no organisation number.
std::optional<std::string> Utf8ToCp1252Exact(std::string_view utf8);

// UTF-8 as Windows-1252; a character without a byte and a byte that is no
// UTF-8 become '?', as Windows writes its default character.
std::string Utf8ToCp1252(std::string_view utf8);

// The next character of UTF-8 text `s` at byte `i`, which moves past it. A
// byte that starts no valid sequence (surrogates included) is returned on
// its own as kInvalidUtf8 + byte, so that it still compares as itself.
inline constexpr char32_t kInvalidUtf8 = 0x110000;
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// Appends character `c` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// UTF-8 as UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
#ifdef _WIN32
// The same for the W functions of Windows, whose wchar_t is a UTF-16 code
// unit: the program's UTF-8 as they take it, and what they give as UTF-8.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// The same into `out`, in the storage it already has: for a name of every
// entry of a folder, one after the other.
void WideToUtf8(std::wstring_view wide, std::string& out);
#endif

// Lower case, as Windows compares names, for the letters Windows-1252 can
// spell; every other character as it is.
char32_t FoldCase(char32_t c);

// Whether two texts are equal when letter case is ignored that way.
bool EqualIgnoringCaseCp1252(std::string_view a, std::string_view b);
bool EqualIgnoringCaseUtf8(std::string_view a, std::string_view b);

}  // namespace text
