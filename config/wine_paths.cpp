#include "config/wine_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "config/text_encoding.h"

namespace config {

namespace {

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::optional<WindowsPath> ParseWindowsPath(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return std::nullopt;
  char letter = text[0];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return std::nullopt;
  WindowsPath path;
  path.drive = letter;
  text.remove_prefix(2);
  path.names_folder = !text.empty() && (text.back() == '\\' || text.back() == '/');
  while (!text.empty()) {
    size_t end = text.find_first_of("\\/");
    std::string_view part = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!path.components.empty()) path.components.pop_back();
      continue;
    }
    path.components.emplace_back(part);
  }
  return path;
}

std::optional<std::string> FindEntryIgnoringCase(const std::string& folder,
                                                 std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  if (EntryExists(Join(folder, name))) return std::string(name);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualIgnoringCaseUtf8(entry_name, name) && (!best || entry_name < *best)) {
      best = std::string(entry_name);
    }
  }
  return best;
}

std::string ResolveComponents(std::string base, const std::vector<std::string>& components) {
  bool searching = true;
  for (const std::string& part : components) {
    std::optional<std::string> found;
    if (searching) found = FindEntryIgnoringCase(base, part);
    searching = found.has_value();
    base = Join(base, found ? *found : part);
  }
  return base;
}

std::string DriveFolder(const std::string& prefix, char drive) {
  std::string dosdevices = Join(prefix, "dosdevices");
  std::string link = Join(dosdevices, std::string(1, drive) + ":");
  std::error_code ec;
  std::filesystem::path target = std::filesystem::read_symlink(link, ec);
  if (ec) return link;  // not a link: a folder of its own, or missing
  if (target.is_relative()) target = std::filesystem::path(dosdevices) / target;
  std::string folder = target.lexically_normal().string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::optional<std::string> MapWindowsPath(const std::string& prefix,
                                          std::string_view windows_path) {
  std::optional<WindowsPath> path = ParseWindowsPath(windows_path);
  if (!path) return std::nullopt;
  return ResolveComponents(DriveFolder(prefix, path->drive), path->components);
}

}  // namespace config
