#include <clocale>
#include <csignal>
#include <new>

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
  // Rows in the order of the user's collation, as the dialog and `ls`
  // order names.
  std::setlocale(LC_COLLATE, "");
#ifdef LC_MESSAGES
  // The system's texts for its errors in the user's language.
  std::setlocale(LC_MESSAGES, "");
#endif
  os::RemovePendingFilesOnTermination();
  try {
    return cli::Finish(cli::Run(os::Arguments(argc, argv)));
  } catch (const std::bad_alloc&) {
    // The files are left as they were; only the run ends.
    cli::Complain("slut på minne");
    return cli::Finish(cli::kExitFailed);
  }
}
