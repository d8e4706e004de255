#include "dialog/program_end.h"

#include <cstdlib>

#include "dialog/sequence.h"

namespace dialog {

int EndAfterWindow(int code, int chooser_threads) {
  if (ThreadsInFlight() > 0 || chooser_threads > 0) std::_Exit(code);
  return code;
}

}  // namespace dialog
