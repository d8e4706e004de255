// Reading one key of a profile (.ini) file, as Windows' profile functions
// read an ANSI profile file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/settings_lines.h"

namespace config {

// The longest text a profile read hands back: its buffer holds 260 bytes,
// terminator included.
inline constexpr std::size_t kProfileTextMax = 259;

// The value of `key` in section `section` of the profile text `text`
// (the whole file's bytes); "" when the section or the key is missing.
// - Lines end at LF or CR; blanks (space, TAB, VT, FF) around a line, a key
//   and a value do not count.
// - "[name]" starts a section (name up to the line's last "]"); a line
//   starting with ";" is a comment; "key=value" is a key, a line without
//   "=" a key without a value.
// - Section and key names match ignoring case; the first section of that
//   name is searched, and its first line with that key wins.
// - One pair of matching quotes (' or ") around the value is removed.
// - The value ends at a NUL byte and is cut to kProfileTextMax bytes.
// Kept for tests and the fuzz target alone, which hand it the text in
// memory; the program reads files through ProfileStringFromLines, on which
// this one is built.
std::string ProfileStringFromText(std::string_view text, std::string_view section,
                                  std::string_view key);
// The same over the lines of a file; a line too long for SettingsLines is
// passed over.
std::string ProfileStringFromLines(SettingsLines& lines, std::string_view section,
                                   std::string_view key);

}  // namespace config
