#include "config/profile.h"

#include "text/windows1252.h"

namespace config {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ProfileStringFromLines(SettingsLines& lines, std::string_view section,
                                   std::string_view key) {
  bool in_section = false;
  bool section_seen = false;
  std::string_view text;
  while (lines.Next(text)) {
    // A CR ends a line too.
    while (!text.empty()) {
      size_t end = text.find('\r');
      std::string_view line = Trim(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        size_t close = line.rfind(']');
        if (close != std::string_view::npos) {
          // Only the first section of that name is searched.
          if (section_seen) return "";
          in_section = text::EqualIgnoringCaseCp1252(line.substr(1, close - 1), section);
          section_seen = in_section;
          continue;
        }
        // Without "]" the line is no section header; it reads as a key.
      }
      if (!in_section) continue;

      size_t eq = line.find('=');
      std::string_view name = Trim(line.substr(0, eq));
      if (!text::EqualIgnoringCaseCp1252(name, key)) continue;
      if (eq == std::string_view::npos) return "";
      std::string_view value = Trim(line.substr(eq + 1));
      value = value.substr(0, value.find('\0'));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value.substr(0, kProfileTextMax));
    }
  }
  return "";
}

std::string ProfileStringFromText(std::string_view text, std::string_view section,
                                  std::string_view key) {
  SettingsLines lines(text);
  return ProfileStringFromLines(lines, section, key);
}

}  // namespace config
