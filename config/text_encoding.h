// Text conversions at the edge between the accounting program's settings
// (Windows-1252 texts, UTF-16 registry strings) and this machine's file
// names (UTF-8), and the case-insensitive comparisons Windows makes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace config {

// Windows-1252 bytes as UTF-8. The five bytes Windows-1252 leaves undefined
// become the control characters of the same number, as Windows maps them.
std::string Cp1252ToUtf8(std::string_view cp1252);

// UTF-8 as Windows-1252; characters without a Windows-1252 byte and bytes
// that are not UTF-8 become '?', as Windows' conversion to the ANSI code
// page writes its default character.
std::string Utf8ToCp1252(std::string_view utf8);

// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The next character of UTF-8 text `s` at byte `i`, which moves past it.
// A byte that starts no valid sequence (surrogates included) is returned
// on its own as kInvalidUtf8 + byte, so that it still compares as itself.
inline constexpr char32_t kInvalidUtf8 = 0x110000;
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// Whether two texts are equal when letter case is ignored, as Windows
// compares names: letters of the Windows-1252 repertoire fold.
bool EqualIgnoringCaseCp1252(std::string_view a, std::string_view b);
bool EqualIgnoringCaseUtf8(std::string_view a, std::string_view b);

}  // namespace config
