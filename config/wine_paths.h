// Where the Windows paths of a Wine prefix lie on this machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// A Windows path "X:\a\b", split. "\" and "/" both separate; empty
// components and "." drop out and ".." climbs, never above the drive root.
struct WindowsPath {
  char drive = 'c';                     // lower case
  std::vector<std::string> components;  // as written
  bool names_folder = false;            // written with a final separator
};

// Nothing when `text` does not start with a drive letter and ":"; "X:" alone
// is the drive's root.
std::optional<WindowsPath> ParseWindowsPath(std::string_view text);

// The entry of folder `folder` whose name equals `name` ignoring case (both
// UTF-8): `name` itself when that exists, else the first match in byte
// order; nothing when there is none or the folder cannot be read.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, std::string_view name);

// `base` followed by `components`, each matched ignoring case as Wine
// matches them; from the first component that does not exist on, the rest
// are kept as written.
std::string ResolveComponents(std::string base, const std::vector<std::string>& components);

// The native folder of drive `drive` of the prefix: where its
// "dosdevices/x:" link points, relative links taken from dosdevices.
std::string DriveFolder(const std::string& prefix, char drive);

}  // namespace config
