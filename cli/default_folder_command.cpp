#include "cli/args.h"
#include "cli/commands.h"
#include "cli/output.h"

namespace cli {

int DefaultFolderCommand(const std::vector<std::string>& args) {
  std::string problem;
  std::optional<SplitArgs> split = Split(args, {}, problem);
  if (!split) return UsageError(problem);
  if (!split->operands.empty()) return UsageError("default-folder tar inga argument");
  Out().Write(DefaultFolder() + "\n");
  return kExitOk;
}

}  // namespace cli
