#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"

namespace cli {

// Until the settings lookup is wired in: the home folder.
std::string DefaultFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

int DefaultFolderCommand(const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("default-folder tar inga argument");
  std::printf("%s\n", DefaultFolder().c_str());
  return kExitOk;
}

}  // namespace cli
