// How the program ends once its main window has gone.
#pragma once

namespace dialog {

// The window has gone, and every adaptation has been waited for. Work that
// nobody waits for (os::DetachedInFlight: a lookup or read of the
// sequence, a folder chooser's listing or look at its start folder) may
// still be blocked by a share that has gone away: it only reads, so it is
// not waited for, and the process ends here at once with `code`. With none
// left, returns `code` for an orderly end.
int EndAfterWindow(int code);

}  // namespace dialog
