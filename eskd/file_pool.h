// Reading the candidate files of a folder with several files in flight.
//
// On a file server every open, read and close is a round trip, and a
// folder read one file after the other waits for each in turn. The folder
// is therefore enumerated once, by the caller's thread, and the candidates
// are handed to a small pool of threads that open, summarise and close
// them, each file read exactly as one-at-a-time reading reads it. What is
// held meanwhile grows with the files in flight, never with the folder or
// with the longest line of a file.
//
// How many files are in flight needs no setting. A file served from the
// system's cache costs some microseconds, nearly all of it work for the
// processor, so the pool starts with one thread per core this process may
// run on (os/cpus.h); on a single one the enumerating thread reads alone,
// as another thread would only take turns with it. With the threads'
// queue full of such files, the enumerating thread reads the oldest of
// them itself rather than wait for room. A file that
// takes far longer than that is waiting on a disk or a server; while files
// wait, more of them can be in flight at no cost, and the pool grows to
// kMostFilesInFlight once the files it has read show that they wait.
//
// Threads: ReadCandidates is called on one thread, which enumerates the
// folder itself (Folder::Next) while the pool's threads open and read its
// files (the const calls of os::Folder); every thread it starts has ended
// when it returns, so nothing of a reading outlives the call. Each of them
// has a table of open files of its own (os::OwnFileTable) and keeps the
// rows it finds until it ends; the calling thread's table stays shared. When the
// system gives no thread, the calling thread reads every file itself.
// Cancelling (`cancel`, set from any thread) promises that no file is
// opened after the pool sees it, that each thread stops at its next call
// to the system, and that the call returns no rows. Every thread of the
// reading, the caller's included, works for the flag's canceller, so a
// call one of them waits in is cancelled where the system can cancel it
// (os/cancel.h); one the system keeps blocked stays blocked.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "eskd/listing.h"
#include "os/os.h"

namespace eskd {

// The largest pool. Measured on a file system that waits in every call,
// each doubling of the files in flight halves the time up to 16; 32 take
// a quarter less again, 64 no less than 32. Past 32, more threads and
// more open files on the server buy nothing.
inline constexpr unsigned kMostFilesInFlight = 32;

// A file that took longer than this waited on something other than the
// processor: cached files take some microseconds, a round trip to a file
// server or a disk several hundred.
inline constexpr std::chrono::microseconds kWaitingFile{250};

// How many files go in flight.
struct InFlight {
  // Threads from the first candidate on; 0: the enumerating thread reads
  // each file itself until files are seen to wait.
  unsigned start = 0;
  unsigned most = 0;  // once files are seen to wait (not fewer than start)
};

// The rule: one file a core from the start (two at least; none beside the
// enumerating thread on a single core), up to kMostFilesInFlight once
// files wait.
InFlight DefaultInFlight();

// The rows of the folder's candidate files under the trimmed `filter`, in
// no particular order; files that could not be read go to `problems` in
// the order the folder listed them. A cancelled reading returns no rows:
// files not yet started are not opened, and each thread ends at its next
// call to the system.
std::vector<FileRow> ReadCandidates(os::Folder& folder, std::string_view filter,
                                    ListProblems* problems, const CancelFlag* cancel,
                                    InFlight in_flight);

}  // namespace eskd
