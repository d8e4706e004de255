// What F1 shows in either dialog, over either window: one help text, in
// Swedish, in a message box with this caption.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dialog {

inline constexpr std::string_view kHelpCaption = "Hjälp – VORANT";

// Prose reads best in lines of about this many characters.
inline constexpr std::size_t kHelpLineChars = 65;

// The help as UTF-8 lines of at most kHelpLineChars characters, ready to
// be shown line for line: paragraphs are broken at spaces, "\n" ends a line.
const std::string& HelpText();

// `text` with every line longer than `max_chars` characters (not bytes)
// broken at its spaces; a word longer than that stays whole on its line.
std::string WrapLines(std::string_view text, std::size_t max_chars);

}  // namespace dialog
