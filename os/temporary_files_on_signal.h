// Where temporary files are removed when the program is ended by a signal
// (SIGINT, SIGTERM, SIGHUP) or a console event (Ctrl+C, the console
// closed, logoff, shutdown). The replace registers each named temporary
// file here while it exists.
#pragma once

#include "os/os.h"

namespace os::pending {

// The longest temporary name, with its final NUL.
inline constexpr int kNameSize = 40;

struct Slot;

// Before the program's first write: arranges the removal on a signal,
// and that a failed write is a value, never the program's end. Runs once,
// however often it is called.
void PrepareForWriting();

// Registers temporary file `name` of the folder; nullptr when all slots
// are in use (the file is then only removed by the replace itself).
Slot* Claim(const Folder::Impl& folder, const char* name);
// The file is gone or has its final name.
void Release(Slot* slot);

}  // namespace os::pending
