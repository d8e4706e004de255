#include "config/wine_paths.h"

#include <filesystem>

#include "os/os.h"
#include "text/collate.h"
#include "text/windows1252.h"

namespace config {

namespace {

bool EntryExists(const std::string& path) { return os::LinkInfo(path).ok(); }

}  // namespace

std::optional<WindowsPath> ParseWindowsPath(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return std::nullopt;
  const char letter = static_cast<char>(::text::FoldAscii(static_cast<unsigned char>(text[0])));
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

std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  if (EntryExists(os::JoinPath(folder, name))) return std::string(name);
  os::Result<os::Folder> dir = os::Folder::Open(folder);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  os::Entry entry;
  os::Result<bool> more = true;
  while ((more = dir->Next(entry)) && *more) {
    std::string_view entry_name = entry.name;
    if (text::EqualIgnoringCaseUtf8(entry_name, name) && (!best || entry_name < *best)) {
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
    base = os::JoinPath(base, found ? *found : part);
  }
  return base;
}

std::string DriveFolder(const std::string& prefix, char drive) {
  std::string dosdevices = os::JoinPath(prefix, "dosdevices");
  std::string link = os::JoinPath(dosdevices, std::string(1, drive) + ":");
  os::Result<std::string> points_to = os::ReadLink(link);
  if (!points_to) return link;  // not a link: a folder of its own, or missing
  std::filesystem::path target(*points_to);
  if (target.is_relative()) target = std::filesystem::path(dosdevices) / target;
  std::string folder = target.lexically_normal().string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace config
