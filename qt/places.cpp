/*
 * Gathers candidate folders from directory listings, the kernel's mount table and the bookmarks
 * file, and merges them into one list without repeats. FindPlaces does the reading; the two
 * parsers take text already in memory, go through it line by line and skip lines they cannot use.
 * A source that cannot be opened adds nothing, so callers see a shorter list, never an error.
 * Nothing is kept between calls.
 */
#include "qt/places.h"

#include <algorithm>
#include <set>

#include "os/os.h"

namespace qt {
namespace {

// Mount tables and bookmarks are small; a larger file is read this far.
constexpr std::size_t kMostRead = 1 << 20;

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  os::Result<os::File> file = os::OpenForReading(path);
  if (!file) return text;
  char buffer[16384];
  // Reads until a read gives nothing, because files under /proc report no useful size beforehand.
  // The limit is tested before each read, so the text can pass it by less than one buffer. After a
  // failed read, what came before it is still returned.
  while (text.size() < kMostRead) {
    const os::Result<std::size_t> got = file->Read(buffer, sizeof buffer);
    if (!got || *got == 0) break;
    text.append(buffer, *got);
  }
  return text;
}

// -1 marks a character that is no hex digit, as 0 is a digit's own value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it stays as it stands. "%41" gives 4 * 16 + 1 = 65, the
    // letter A.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The kernel writes a space, TAB, newline and backslash in a mount point
// as a backslash and three octal digits.
std::string OctalDecoded(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte: \377 is 255. "\040" gives 0 * 64 +
    // 4 * 8 + 0 = 32, a space.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      bytes += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                 (text[i + 3] - '0'));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

bool IsShareType(std::string_view type) {
  static constexpr std::string_view kNetwork[] = {
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "ceph", "glusterfs", "9p", "davfs", "ncpfs"};
  if (std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork)) {
    return true;
  }
  // The dot matters: "fuse.sshfs" matches, while "fusectl", the kernel's control file system, does
  // not.
  return type == "fuse" || type == "fuseblk" || type.substr(0, 5) == "fuse.";
}

// The fields are views into `line` and must not outlive its text. Runs of blanks count as one
// separator, so no field is empty.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(0, end));
    // The last line may lack its newline; `end` + 1 would then lie one past the text.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The subfolders of `folder`, each a place of its own.
void AddSubfolders(const std::string& folder, std::vector<Place>& places) {
  os::Result<os::Folder> open = os::Folder::Open(folder);
  if (!open) return;
  std::vector<std::string> names;
  os::Entry entry;
  os::Result<bool> more = true;
  while ((more = open->Next(entry)) && *more) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    const std::string path = os::JoinPath(folder, entry.name);
    // An entry listed as neither folder nor file, such as a link, is looked up by its path before
    // it counts.
    if (entry.kind == os::Kind::kFolder || (entry.kind != os::Kind::kFile && os::PathInfo(path) &&
                                            os::PathInfo(path)->kind == os::Kind::kFolder)) {
      names.push_back(path);
    }
  }
  // A directory is listed in no fixed order; sorting by bytes keeps the places steady between
  // calls.
  std::sort(names.begin(), names.end());
  for (std::string& path : names) places.push_back({std::move(path), {}});
}

}  // namespace

std::vector<Place> SharesFromMounts(std::string_view mounts) {
  std::vector<Place> places;
  ForEachLine(mounts, [&](std::string_view line) {
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() < 3 || !IsShareType(fields[2])) return;
    // Decoded only after the split, or a space in the mount point would cut it in two.
    places.push_back({OctalDecoded(fields[1]), {}});
  });
  return places;
}

std::vector<Place> PlacesFromBookmarks(std::string_view bookmarks) {
  static constexpr std::string_view kScheme = "file://";
  std::vector<Place> places;
  ForEachLine(bookmarks, [&](std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.substr(0, kScheme.size()) != kScheme) return;
    line.remove_prefix(kScheme.size());
    const std::size_t space = line.find(' ');
    std::string_view uri = line.substr(0, space);
    // "file://host/path": only this machine's own folders.
    if (uri.empty() || uri[0] != '/') {
      const std::size_t slash = uri.find('/');
      if (uri.substr(0, slash) != "localhost" || slash == std::string_view::npos) return;
      uri.remove_prefix(slash);
    }
    Place place{PercentDecoded(uri), {}};
    if (space != std::string_view::npos) place.label = std::string(line.substr(space + 1));
    places.push_back(std::move(place));
  });
  return places;
}

std::vector<Place> FindPlaces(const std::string& user, const std::string& config_home) {
  std::vector<Place> found;
  AddSubfolders("/media", found);
  if (!user.empty()) AddSubfolders("/run/media/" + user, found);
  AddSubfolders("/mnt", found);
  // The text read may be gone before the loop body runs; the places hold their own copies of it.
  for (Place& share : SharesFromMounts(ReadSmallFile("/proc/self/mounts"))) {
    found.push_back(std::move(share));
  }
  if (!config_home.empty()) {
    for (Place& mark : PlacesFromBookmarks(ReadSmallFile(config_home + "/gtk-3.0/bookmarks"))) {
      found.push_back(std::move(mark));
    }
  }
  std::vector<Place> places;
  std::set<std::string> seen;
  for (Place& place : found) {
    // The first find of a path wins, so a bookmark to a folder already found above is dropped
    // along with its label. Paths are compared byte for byte.
    if (seen.insert(place.path).second) places.push_back(std::move(place));
  }
  return places;
}

}  // namespace qt
