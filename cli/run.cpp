// The whole command line: which command runs, or the help, the version or
// a usage error.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "eskd/texts.h"

namespace cli {

int Run(const std::vector<std::string>& all) {
  if (all.empty()) return UsageError("ange ett kommando");
  const std::string& command = all.front();
  const std::vector<std::string> args(all.begin() + 1, all.end());
  if (command == "--help" || command == "-h" || command == "--version") {
    if (!args.empty()) return UsageError(command + " tar inga argument");
    if (command == "--version") {
      Out().Write("vorant-cli " + std::string(eskd::kVersionText) + "\n");
    } else {
      Out().Write(UsageText());
    }
    return kExitOk;
  }
  if (command == "list") return ListCommand(args);
  if (command == "adapt") return AdaptCommand(args);
  if (command == "default-folder") return DefaultFolderCommand(args);
  return UsageError("okänt kommando: " + command);
}

}  // namespace cli
