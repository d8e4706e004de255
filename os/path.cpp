// Joining and splitting paths, the same code on every system; only the
// separators differ.
#include "os/os.h"
#include "os/windows_names.h"

namespace os {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !IsSeparator(path.back())) {
#ifdef _WIN32
    path += '\\';
#else
    path += '/';
#endif
  }
  path += name;
  return path;
}

SplitResult SplitPath(std::string_view path) {
  std::size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
#ifdef _WIN32
  // "C:f.xml" is f.xml in drive C's current folder, "C:".
  if (at == 0 && path.size() >= 2 && path[1] == ':') {
    return {std::string(path.substr(0, 2)), std::string(path.substr(2))};
  }
#endif
  if (at == 0) return {".", std::string(path)};
  std::string_view folder = path.substr(0, at);
  // "dir/name" lies in "dir"; "/name" lies in the root "/" (and on Windows
  // "C:\name" in "C:\"), which keeps its separator.
  bool root = at == 1;
#ifdef _WIN32
  root = root || (at == 3 && path[1] == ':');
#endif
  if (!root) folder.remove_suffix(1);
  return {std::string(folder), std::string(path.substr(at))};
}

Error CheckPath(std::string_view path) {
#ifdef _WIN32
  return WindowsPathRefusal(path);
#else
  (void)path;
  return Error{};
#endif
}

}  // namespace os
