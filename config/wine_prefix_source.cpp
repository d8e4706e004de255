#include "config/wine_prefix_source.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "config/profile.h"
#include "config/registry_hive.h"
#include "config/wine_paths.h"
#include "os/os.h"
#include "text/windows1252.h"

namespace config {

namespace {

// Windows refuses paths of this many characters or more.
constexpr std::size_t kPathLimit = 260;

// A regular file opened for reading; nothing for anything else (a FIFO
// or a device must not stall or flood the lookup).
std::optional<os::File> OpenRegularFile(const std::string& path) {
  os::Result<os::File> file = os::OpenForReading(path);
  if (!file) return std::nullopt;
  return std::move(*file);
}

bool IsFolder(const std::string& path) {
  os::Result<os::FileInfo> info = os::PathInfo(path);
  return info && info->kind == os::Kind::kFolder;
}

bool IsBareName(std::string_view file) {
  return file.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

WinePrefixSource::WinePrefixSource(std::string prefix, std::string home)
    : prefix_(std::move(prefix)), home_(std::move(home)) {}

std::optional<std::string> WinePrefixSource::RegistryValue(std::string_view key,
                                                           std::string_view name) const {
  std::optional<os::File> hive = OpenRegularFile(os::JoinPath(prefix_, "system.reg"));
  if (!hive) return std::nullopt;
  SettingsLines lines(*hive);
  return RegistryValueFromLines(lines, key, name);
}

std::optional<WinePrefixSource::Resolved> WinePrefixSource::Resolve(
    std::string_view windows_path) const {
  std::optional<WindowsPath> parsed = ParseWindowsPath(text::Cp1252ToUtf8(windows_path));
  if (!parsed) return std::nullopt;
  std::string drive = DriveFolder(prefix_, parsed->drive);
  std::string native = ResolveComponents(drive, parsed->components);
  return Resolved{std::move(*parsed), std::move(drive), std::move(native)};
}

std::string WinePrefixSource::ProfileString(std::string_view file, std::string_view section,
                                            std::string_view key) const {
  if (file.empty() || file.size() >= kPathLimit) return "";
  std::optional<std::string> native;
  if (IsBareName(file)) {
    std::string windows_folder = ResolveComponents(prefix_, {"drive_c", "windows"});
    if (auto name = FindEntryIgnoringCase(windows_folder, text::Cp1252ToUtf8(file))) {
      native = os::JoinPath(windows_folder, *name);
    }
  } else if (std::optional<Resolved> resolved = Resolve(file)) {
    native = std::move(resolved->native);
  }
  if (!native) return "";
  std::optional<os::File> profile = OpenRegularFile(*native);
  if (!profile) return "";
  SettingsLines lines(*profile);
  return ProfileStringFromLines(lines, section, key);
}

bool WinePrefixSource::PathExists(std::string_view windows_path) const {
  if (windows_path.size() >= kPathLimit) return false;
  std::optional<Resolved> resolved = Resolve(windows_path);
  if (!resolved) return false;
  os::Result<os::FileInfo> info = os::PathInfo(resolved->native);
  if (!info) return false;
  // "X:\a\" names a folder; a file "a" is not it.
  return !resolved->path.names_folder || info->kind == os::Kind::kFolder;
}

std::string WinePrefixSource::NativePath(std::string_view windows_path) const {
  std::optional<Resolved> resolved = Resolve(windows_path);
  // A text that is no drive path names nothing here; it is shown as it is.
  if (!resolved) return text::Cp1252ToUtf8(windows_path);
  if (resolved->path.components.empty() && resolved->path.drive == 'c' &&
      !IsFolder(resolved->drive)) {
    return home_;
  }
  return resolved->native;
}

std::unique_ptr<SettingsSource> MakeWinePrefixSource() {
  const char* home_env = std::getenv("HOME");
  std::string home = home_env && *home_env ? home_env : "/";
  const char* prefix_env = std::getenv("WINEPREFIX");
  std::string prefix =
      prefix_env && *prefix_env ? prefix_env : (home == "/" ? "" : home) + "/.wine";
  return std::make_unique<WinePrefixSource>(std::move(prefix), std::move(home));
}

}  // namespace config
