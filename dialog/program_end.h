// How the program ends once its main window has gone.
#pragma once

namespace dialog {

// The window has gone, and every adaptation has been waited for. A read of
// the sequence (ThreadsInFlight) or one of the folder chooser's
// `chooser_threads` may still be blocked by a share that has gone away: it
// only reads, so it is not waited for, and the process ends here at once
// with `code`. With none left, returns `code` for an orderly end.
int EndAfterWindow(int code, int chooser_threads);

}  // namespace dialog
