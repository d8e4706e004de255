#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "cli/commands.h"

namespace cli {

std::optional<std::string> ResolveFolder(const std::optional<std::string>& given) {
  std::string folder = given ? *given : DefaultFolder();
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    std::fprintf(stderr, "vorant-cli: mappen finns inte: %s (%s)\n", folder.c_str(),
                 std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "vorant-cli: inte en mapp: %s\n", folder.c_str());
    return std::nullopt;
  }
  return folder;
}

}  // namespace cli
