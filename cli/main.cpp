#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "eskd/texts.h"


int main(int argc, char** argv) {
  // Past a file-size limit a write must fail with EFBIG, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return cli::UsageError("ange ett kommando");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    std::fputs(cli::UsageText(), stdout);
    return cli::kExitOk;
  }
  if (command == "--version") {
    std::printf("vorant-cli %.*s\n", static_cast<int>(eskd::kVersionText.size()),
                eskd::kVersionText.data());
    return cli::kExitOk;
  }
  if (command == "list") return cli::ListCommand(args);
  if (command == "adapt") return cli::AdaptCommand(args);
  if (command == "default-folder") return cli::DefaultFolderCommand(args);
  return cli::UsageError("okänt kommando: " + command);
}
