#include <clocale>
#include <new>

#include "cli/commands.h"
#include "cli/output.h"
#include "os/os.h"

int main(int argc, char** argv) {
  // Rows in the order of the user's collation, as the dialog and `ls`
  // order names.
  std::setlocale(LC_COLLATE, "");
#ifdef LC_MESSAGES
  // The system's texts for its errors in the user's language.
  std::setlocale(LC_MESSAGES, "");
#endif
  try {
    return cli::Finish(cli::Run(os::Arguments(argc, argv)));
  } catch (const std::bad_alloc&) {
    // The files are left as they were; only the run ends.
    cli::Complain("slut på minne");
    return cli::Finish(cli::kExitFailed);
  }
}
