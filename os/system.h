// What each system's file (os_posix.cpp, os_windows.cpp) supplies to the
// shared files: the system calls alone, each a thin wrapper. The rules
// over them (which target may be replaced, the temporary names, the
// attempts, the clean-up on a signal) are written once, in replace.cpp and
// temporary_files_on_signal.cpp. Errors here carry the code only; the
// shared files add the path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os/os.h"

namespace os::system {

using Handle = File::Handle;

// A new name is taken already.
extern const int kErrExists;
// The file system cannot do what was asked (an unnamed file).
extern const int kErrUnsupported;

// Whether `code` says that the entry is not there.
bool IsMissing(int code);
// The system's text for its own code.
std::string ErrorText(int code);
// A number that differs between processes, for temporary names.
std::uint64_t ProcessTag();

// What the system says of entry `name` of the folder; with `follow`, of
// what a link points to.
Error EntryInfo(const Folder::Impl& folder, std::string_view name, bool follow, FileInfo& info);
// Opens entry `name`, which is no folder, for reading when it is a
// regular file (or a link to one); `known_regular` when the listing said
// it is a regular file.
Result<File> OpenEntry(const Folder::Impl& folder, std::string_view name, bool known_regular,
                       std::string path);

// Whether this user may write the existing regular file `name` of the
// folder, as opening it for writing decides (owner, mode, group, ACL,
// read-only attribute, a read-only file system, another process holding
// it); nothing of it changes.
Error MayWrite(const Folder::Impl& folder, std::string_view name);
// Whether the system holds entry `name` under that very name (ok also
// when there is no such entry); kErrOtherName when it differs.
Error HeldUnderName(const Folder::Impl& folder, std::string_view name);
// Whether an entry made in the folder could be removed or renamed again
// (an append-only folder lets none go); the system's code when not.
Error LetsEntriesGo(const Folder::Impl& folder);

// A new file in the folder that has no name yet, so that a program ended
// in any way leaves nothing; kErrUnsupported where the file system has
// no such files, or where it could not be given a name later. `mode`:
// its permission bits, which the system masks by the umask.
Error CreateUnnamed(const Folder::Impl& folder, std::uint32_t mode, Handle& handle);
// A new file named `name` in the folder, with permission bits `mode`
// less the umask; kErrExists when the name is taken. Where the system
// can, it goes with the handle's close until Keep.
Error CreateNamed(const Folder::Impl& folder, const char* name, std::uint32_t mode, Handle& handle);
// Gives a file made by CreateUnnamed the name `name`; kErrExists when the
// name is taken.
Error GiveName(const Folder::Impl& folder, Handle handle, const char* name);
Error WriteAll(Handle handle, std::string_view bytes);
// Starts putting `length` bytes of the file from `offset` on disk, and
// returns without waiting for them; Flush still waits for all. Ok where
// the system cannot start it ahead (the flush then does all the work).
Error StartWriteBack(Handle handle, std::uint64_t offset, std::uint64_t length);
// Puts the file's bytes on disk.
Error Flush(Handle handle);
// Closes the handle; with `keep`, the file stays after it.
Error Close(Handle handle, bool keep);
// Moves entry `from` over entry `to` of the folder, on disk when it returns.
Error MoveOver(const Folder::Impl& folder, const char* from, std::string_view to);
// Removes entry `name`. On POSIX it may run in a signal handler.
void Remove(const Folder::Impl& folder, const char* name);

// Arranges, once, that a write past a file-size limit or into a closed
// pipe fails as a value, and that `remove` runs before the program ends by
// a signal or a console event.
void OnTermination(void (*remove)());

// A handle of the calling thread by which another thread may cancel the
// system call it waits in (CallCanceller); 0 where there is none.
std::intptr_t ThisThreadForCancel();
// Cancels the system call that thread `thread` waits in, if any and where
// the system can; never waits.
void CancelCalls(std::intptr_t thread);

// Runs `body` on a new thread that nobody joins; false when the system
// gives no thread, and `body` has then not run.
bool StartDetached(std::function<void()> body);
// Lets go of a handle from ThisThreadForCancel.
void CloseThread(std::intptr_t thread);

// Writes to a standard stream (a console on Windows gets Unicode).
Error WriteStream(Stream stream, std::string_view bytes);

// For tests: named temporary files even where unnamed ones are possible.
extern std::atomic<bool> g_force_named;
// For tests: when set, the one name every temporary file is given.
extern std::atomic<const char*> g_temporary_name;

}  // namespace os::system
