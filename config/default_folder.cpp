#include "config/default_folder.h"

namespace config {

namespace {

constexpr std::string_view kAppPathsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe";
constexpr std::string_view kAppPathsValue = "BokIni";
constexpr std::string_view kAppProfileName = "LumoBok.ini";
constexpr std::string_view kWindowsProfiles[] = {"lumobok.ini", "lumofor.ini"};
constexpr std::string_view kSection = "Company";
constexpr std::string_view kKey = "Path";
// The two stages spell the subfolder differently; each keeps its own.
constexpr std::string_view kAppPathsSuffix = "\\eSKD";
constexpr std::string_view kWindowsIniSuffix = "\\ESKD";

}  // namespace

std::string GetAppPathsFolder(const SettingsSource& settings) {
  std::optional<std::string> folder = settings.RegistryValue(kAppPathsKey, kAppPathsValue);
  if (!folder || folder->empty()) return "";
  // The value names the program's folder with its final backslash.
  std::string path = settings.ProfileString(*folder + std::string(kAppProfileName), kSection, kKey);
  if (path.empty()) return "";
  return path + std::string(kAppPathsSuffix);
}

std::string GetWindowsIniFolder(const SettingsSource& settings) {
  std::string path;
  for (std::string_view profile : kWindowsProfiles) {
    path = settings.ProfileString(profile, kSection, kKey);
    if (!path.empty()) break;
  }
  if (path.empty()) return "";
  std::string eskd = path + std::string(kWindowsIniSuffix);
  if (settings.PathExists(eskd)) return eskd;
  if (settings.PathExists(path)) return path;
  return "";
}

std::string DefaultFolder(const SettingsSource& settings) {
  std::string folder(kInitialFolder);
  if (std::string found = GetAppPathsFolder(settings); !found.empty()) folder = found;
  if (std::string found = GetWindowsIniFolder(settings); !found.empty()) folder = found;
  return settings.NativePath(folder);
}

}  // namespace config
