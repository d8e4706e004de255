// The settings of the accounting program on Windows itself: the registry
// and profile files through the platform's own functions.
#pragma once

#include "config/settings_source.h"

namespace config {

// Reads, never writes:
// - the registry: HKEY_LOCAL_MACHINE, the 32-bit view first (where a
//   32-bit program's installer writes), then the 64-bit view;
// - profile files: through the profile functions, which look a bare name
//   up in the Windows directory;
// - Windows paths: the paths themselves, texts taken as Windows-1252.
class WindowsSettingsSource : public SettingsSource {
 public:
  std::optional<std::string> RegistryValue(std::string_view key,
                                           std::string_view name) const override;
  std::string ProfileString(std::string_view file, std::string_view section,
                            std::string_view key) const override;
  bool PathExists(std::string_view windows_path) const override;
  std::string NativePath(std::string_view windows_path) const override;
};

}  // namespace config
