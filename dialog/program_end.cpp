#include "dialog/program_end.h"

#include <cstdlib>

#include "os/thread.h"

namespace dialog {

int EndAfterWindow(int code) {
  if (os::DetachedInFlight() > 0) std::_Exit(code);
  return code;
}

}  // namespace dialog
