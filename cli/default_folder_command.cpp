#include <cstdio>

#include "cli/commands.h"
#include "config/default_folder.h"

namespace cli {

std::string DefaultFolder() {
  return config::DefaultFolder(*config::MakeWinePrefixSource());
}

int DefaultFolderCommand(const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("default-folder tar inga argument");
  std::string folder = DefaultFolder();
  std::fwrite(folder.data(), 1, folder.size(), stdout);
  std::fputc('\n', stdout);
  return kExitOk;
}

}  // namespace cli
