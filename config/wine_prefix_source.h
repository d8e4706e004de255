// The settings of the accounting program as it runs under Wine: the
// registry and profile files of a Wine prefix, and its drives.
#pragma once

#include <string>

#include "config/settings_source.h"
#include "config/wine_paths.h"

namespace config {

// Reads, never writes:
// - the registry: the prefix's "system.reg" as HKEY_LOCAL_MACHINE;
// - profile files: by bare name from the prefix's "drive_c/windows", else
//   the file the Windows path names;
// - Windows paths: through the prefix's "dosdevices" links, each component
//   matched ignoring case, texts taken as Windows-1252; the drive root
//   "C:\" is `home` when the prefix has no drive C.
class WinePrefixSource : public SettingsSource {
 public:
  WinePrefixSource(std::string prefix, std::string home);

  std::optional<std::string> RegistryValue(std::string_view key,
                                           std::string_view name) const override;
  std::string ProfileString(std::string_view file, std::string_view section,
                            std::string_view key) const override;
  bool PathExists(std::string_view windows_path) const override;
  std::string NativePath(std::string_view windows_path) const override;

 private:
  // A Windows path (Windows-1252 text) resolved in the prefix.
  struct Resolved {
    WindowsPath path;    // as parsed
    std::string drive;   // the drive's native folder
    std::string native;  // the native path
  };
  std::optional<Resolved> Resolve(std::string_view windows_path) const;

  std::string prefix_;
  std::string home_;
};

}  // namespace config
