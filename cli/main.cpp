#include <csignal>

#include "cli/commands.h"
#include "cli/output.h"
#include "os/os.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // Past a file-size limit a write must fail with EFBIG, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
  // A closed pipe is a failed write, reported as such, not a silent end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  os::RemovePendingFilesOnTermination();
  return cli::Finish(cli::Run(os::Arguments(argc, argv)));
}
