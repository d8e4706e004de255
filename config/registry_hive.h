// Reading values from a Wine registry file (system.reg holds the
// HKEY_LOCAL_MACHINE hive of a prefix).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings_lines.h"

namespace config {

// The registry read's buffer: a value fits when its ANSI text and
// terminator take at most this many bytes.
inline constexpr std::size_t kRegistryValueMax = 260;

// Value `name` of key `key` (a path below the hive's root, "\"-separated;
// both as Windows-1252 text) in the registry file `hive` (the whole file's
// bytes), as a Windows program reading the value as ANSI text gets it:
// Windows-1252, up to its first NUL. Nothing when the file is not a Wine
// registry file, the key or value is missing, the value is not a string
// ("…" or str(2):"…") or does not fit kRegistryValueMax bytes.
// Key and value names match ignoring case. In a 64-bit prefix
// ("#arch=win64") a 32-bit program sees "Software\Wow6432Node\…" for
// "Software\…"; that view is read first, then the key as named.
// Kept for tests and the fuzz target alone, which hand it the file in
// memory; the program reads through RegistryValueFromLines, on which this
// one is built.
std::optional<std::string> RegistryValueFromHive(std::string_view hive, std::string_view key,
                                                 std::string_view name);
// The same over the lines of a file; a line too long for SettingsLines is
// passed over.
std::optional<std::string> RegistryValueFromLines(SettingsLines& lines, std::string_view key,
                                                  std::string_view name);

}  // namespace config
