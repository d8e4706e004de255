#include "config/wine_prefix_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "config/profile.h"
#include "config/registry_hive.h"
#include "config/text_encoding.h"
#include "config/wine_paths.h"

namespace config {

namespace {

// Windows refuses paths of this many characters or more.
constexpr std::size_t kPathLimit = 260;

// The bytes of a regular file; nothing for anything else (a FIFO or a
// device must not stall or flood the lookup).
std::optional<std::string> ReadRegularFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.emplace();
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes->append(buffer, static_cast<size_t>(n));
    if (n < 0) bytes.reset();
  }
  ::close(fd);
  return bytes;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsBareName(std::string_view file) {
  return file.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

WinePrefixSource::WinePrefixSource(std::string prefix, std::string home)
    : prefix_(std::move(prefix)), home_(std::move(home)) {}

std::optional<std::string> WinePrefixSource::RegistryValue(std::string_view key,
                                                           std::string_view name) const {
  std::optional<std::string> hive = ReadRegularFile(prefix_ + "/system.reg");
  if (!hive) return std::nullopt;
  return RegistryValueFromHive(*hive, key, name);
}

std::string WinePrefixSource::ProfileString(std::string_view file, std::string_view section,
                                            std::string_view key) const {
  if (file.empty() || file.size() >= kPathLimit) return "";
  std::optional<std::string> native;
  if (IsBareName(file)) {
    std::string windows_folder = ResolveComponents(prefix_, {"drive_c", "windows"});
    if (auto name = FindEntryIgnoringCase(windows_folder, Cp1252ToUtf8(file))) {
      native = windows_folder + "/" + *name;
    }
  } else {
    native = MapWindowsPath(prefix_, Cp1252ToUtf8(file));
  }
  if (!native) return "";
  std::optional<std::string> text = ReadRegularFile(*native);
  if (!text) return "";
  return ProfileStringFromText(*text, section, key);
}

bool WinePrefixSource::PathExists(std::string_view windows_path) const {
  if (windows_path.size() >= kPathLimit) return false;
  std::string utf8 = Cp1252ToUtf8(windows_path);
  std::optional<WindowsPath> parsed = ParseWindowsPath(utf8);
  if (!parsed) return false;
  std::string native = ResolveComponents(DriveFolder(prefix_, parsed->drive), parsed->components);
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return false;
  // "X:\a\" names a folder; a file "a" is not it.
  return !parsed->names_folder || S_ISDIR(st.st_mode);
}

std::string WinePrefixSource::NativePath(std::string_view windows_path) const {
  std::string utf8 = Cp1252ToUtf8(windows_path);
  std::optional<WindowsPath> parsed = ParseWindowsPath(utf8);
  // A text that is no drive path names nothing here; it is shown as it is.
  if (!parsed) return utf8;
  std::string drive = DriveFolder(prefix_, parsed->drive);
  if (parsed->components.empty() && parsed->drive == 'c' && !IsFolder(drive)) return home_;
  return ResolveComponents(drive, parsed->components);
}

std::unique_ptr<SettingsSource> MakeWinePrefixSource() {
  const char* home_env = std::getenv("HOME");
  std::string home = home_env && *home_env ? home_env : "/";
  const char* prefix_env = std::getenv("WINEPREFIX");
  std::string prefix = prefix_env && *prefix_env ? prefix_env
                                                 : (home == "/" ? "" : home) + "/.wine";
  return std::make_unique<WinePrefixSource>(std::move(prefix), std::move(home));
}

}  // namespace config
