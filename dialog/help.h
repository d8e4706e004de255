// What F1 shows in either dialog: one help text, in Swedish, in a box with
// this caption (template 103 in dialog/templates.h on Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dialog/templates.h"

namespace dialog {

inline constexpr std::string_view kHelpCaption = HELP_CAPTION;

// Prose reads best in lines of about this many characters.
inline constexpr std::size_t kHelpLineChars = 65;

// The help as UTF-8 lines of at most kHelpLineChars characters, ready to
// be shown line for line: paragraphs are broken at spaces, "\n" ends a line.
const std::string& HelpText();

// `text` with every line longer than `max_chars` characters (not bytes)
// broken at its spaces; a word longer than that stays whole on its line.
std::string WrapLines(std::string_view text, std::size_t max_chars);

}  // namespace dialog
