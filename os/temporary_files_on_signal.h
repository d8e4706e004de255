// Where temporary files are removed when the program is ended by a signal
// (any that ends a program by default and can be caught) or a console
// event (Ctrl+C, the console closed, logoff, shutdown). The replace
// registers each named temporary file here while it exists.
//
// Threads: Claim and Release may be called from any thread, side by side,
// and the removal may run in a signal handler (POSIX) or on the thread the
// system starts for a console event (Windows) at any moment between them.
// There is no lock, since a handler cannot wait for one: each slot is
// claimed and released through an atomic state, and a slot's folder and
// name are written before it is armed (release order) and read only after
// it is seen armed (acquire order). A released slot is no longer looked
// at by a removal that starts later, so a slot is released only once its
// file is gone or has its final name.
// PrepareForWriting may be called from any thread; the first call arranges
// everything.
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
