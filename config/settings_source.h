#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace config {

// The outside world the default-folder lookup reads; read-only.
class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  // A value under HKEY_LOCAL_MACHINE, as text up to its first NUL; nothing when the key or value is
  // missing or the value does not fit 260 bytes.
  virtual std::optional<std::string> RegistryValue(std::string_view key,
                                                   std::string_view name) const = 0;
  // Key `key` of section `section` of profile file `file` (a Windows path, or a bare name looked up
  // in the Windows folder); "" when missing. Cut to 259 bytes.
  virtual std::string ProfileString(std::string_view file, std::string_view section,
                                    std::string_view key) const = 0;
  // Whether an entry of exactly that Windows path exists (folder or file); false for 260 characters
  // or more.
  virtual bool PathExists(std::string_view windows_path) const = 0;
  // Where a Windows path lies on this machine (the native path shown and listed).
  virtual std::string NativePath(std::string_view windows_path) const = 0;
};

// The settings of this machine: the Wine prefix ($WINEPREFIX when set and not empty, else
// $HOME/.wine).
std::unique_ptr<SettingsSource> MakeWinePrefixSource();

// The settings of the system this program runs on: on Windows its registry and profile files,
// elsewhere the Wine prefix above.
std::unique_ptr<SettingsSource> MakeSystemSettingsSource();

}  // namespace config
