// The one door to the operating system for files and folders.
//
// Everything above this layer works on UTF-8 paths and byte contents and
// never calls the system itself. The layer keeps these promises on every
// system:
//   - every call that the system may interrupt is retried, by one helper
//     of the POSIX file;
//   - files are read and written as bytes, never translated;
//   - an entry is opened for reading only when it is a regular file (or a
//     link to one), looked at before it is opened (the folder's listing
//     says what each entry is, or the entry itself is asked) and again on
//     the open handle, so that a FIFO or a device is never opened at all;
//   - a folder is opened once and every later step is taken relative to
//     that handle, so a folder renamed or replaced meanwhile is not
//     followed elsewhere;
//   - a new file replaces its target only when complete and on disk, and
//     only when this user may write the existing target by the system's
//     own rule (as opening it for writing decides), whatever a rename in
//     the folder would allow; on any failure, and when the program is
//     ended by any signal that can be caught, no file of ours stays
//     behind (the first replacement arranges the removal on a signal, see
//     temporary_files_on_signal.cpp; no program has to remember it);
//   - a new file takes the permission bits of its source, less the
//     umask, as cp gives them; on Windows it gets its folder's ACL, as
//     any new file does;
//   - a write past a file-size limit or into a closed pipe fails as a
//     value; it never ends the program by a signal;
//   - failures are values of one type, Error: the system's code (or one of
//     the program's own, which no system returns) and the path it
//     concerns; a call that gives a value gives a Result, the value or
//     the Error.
//
// The rules over the system calls (which target may be replaced, the
// temporary names, the attempts, the clean-up) are written once, in the
// shared files; os_posix.cpp and os_windows.cpp hold the system calls
// alone, behind system.h.
//
// Threads: one open Folder may be used from several threads at once for
// OpenForReading and EntryInfo (the listing reads several files in
// flight); Next, Replace and moves belong to one thread at a time. A File
// or a Replacement belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

// A failure as the system reported it; code 0 is success. The code is the
// system's own (errno on POSIX, GetLastError() on Windows) or one of the
// program's own below; `path` is the path the failure concerns, as the
// caller named it (UTF-8), empty when it concerns none. Every message
// about a failure is built from these two.
struct Error {
  int code = 0;
  std::string path;

  Error() = default;
  Error(int code, std::string path = {}) : code(code), path(std::move(path)) {}

  bool ok() const { return code == 0; }
  // The text for the code, UTF-8, without a final line break: the
  // program's own words for its own codes, the system's for the rest.
  std::string Text() const;
};

// What a call that gives a value gives: the value, or the Error why there
// is none. Tested like a pointer: `if (!result) … result.error()`.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The value; only when ok().
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Why there is no value; an Error that is ok() when there is one.
  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

// The error codes the layers above test for, in the system's numbering.
extern const int kErrNotFound;   // no such entry
extern const int kErrNotFolder;  // a file where a folder must be
extern const int kErrAccess;     // refused: read-only or no right
extern const int kErrNoMemory;   // the program ran out of memory
extern const int kErrCancelled;  // the task was cancelled (os/cancel.h)

// The program's own meanings, for what no system code says, or says
// alike on every system. Bit 29 is set: Windows leaves such codes to
// programs and never returns one, and no errno comes near them, so a
// system's own code (EINVAL, EEXIST, …) is never taken for one of these,
// and keeps its own text. Each means the same on every system, and its
// text is written in one place, Error::Text in handles.cpp.
//
// A folder where a file must be: POSIX says EISDIR, Windows "access
// denied" (which means much else there); each system's file turns what
// its system says of a folder into this one code.
inline constexpr int kErrIsFolder = 0x20000001;
inline constexpr int kErrInvalid = 0x20000002;      // neither file nor folder (FIFO, device, …)
inline constexpr int kErrSameFile = 0x20000003;     // the target is the source itself
inline constexpr int kErrNamesUsedUp = 0x20000004;  // every temporary name tried was taken
// Names that Windows would take for something other than a file of that
// name (see windows_names.h); only the Windows build refuses them.
inline constexpr int kErrStreamName = 0x20000005;     // ":" in a name: a data stream
inline constexpr int kErrDriveRelative = 0x20000006;  // "C:f.xml": the drive's current folder
inline constexpr int kErrDeviceName = 0x20000007;     // "CON", "NUL.xml", …: a device
// The system holds the target under a name that differs from the one
// asked for (in case alone, on a file system that ignores case), so a
// copy there would not be the file asked for.
inline constexpr int kErrOtherName = 0x20000008;

// Whether the system takes `path` for the entry it names: on Windows a
// path with a data stream, one relative to a drive's current folder or
// one with a device name is refused (with the code that says which, and
// the path); on POSIX every path is.
Error CheckPath(std::string_view path);

// What the system says of a file.
enum class Kind { kFile, kFolder, kLink, kOther };

struct FileInfo {
  Kind kind = Kind::kOther;
  bool writable = true;      // some write permission bit is set
  std::uint64_t device = 0;  // with `id`, the file's identity
  std::uint64_t id = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds, the system's epoch
  // When the file or its state last changed, in nanoseconds: no program
  // can set it back, so an edit whose modification time was put back
  // still shows here.
  std::int64_t changed = 0;
  std::uint32_t mode = 0;  // the permission bits on POSIX; 0 on Windows

  // Same file, same size, same modification and change time.
  bool SameState(const FileInfo& o) const {
    return device == o.device && id == o.id && size == o.size && modified == o.modified &&
           changed == o.changed;
  }
  bool SameFile(const FileInfo& o) const { return device == o.device && id == o.id; }
};

// An owning handle of an open file. Moves, never copies.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = kNone;
  }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ != kNone; }

  // Reads up to `size` bytes into `buffer`: how many it read, 0 at the
  // end of the file.
  Result<std::size_t> Read(char* buffer, std::size_t size) const;
  // What the system says of the open file.
  Result<FileInfo> Info() const;
  // Closes the handle; later calls see a closed file.
  void Close();

  // The path it was opened by, which its errors name.
  const std::string& path() const { return path_; }

  // The system's handle, for the layer's own use.
  using Handle = std::intptr_t;
  static constexpr Handle kNone = -1;
  explicit File(Handle handle, std::string path = {}) : handle_(handle), path_(std::move(path)) {}
  Handle handle() const { return handle_; }

 private:
  Handle handle_ = kNone;
  std::string path_;
};

// One entry of a folder listing. `kind` is what the listing says of the
// entry without looking further: kLink and kOther may turn out to be
// files when opened.
struct Entry {
  std::string_view name;  // valid until the next call of Next
  Kind kind;
};

class Replacement;

// An owning handle of an open folder. Names given to it are single names
// of its entries, never paths.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder at `path`; an empty path is the current folder.
  static Result<Folder> Open(const std::string& path);

  bool is_open() const { return impl_ != nullptr; }
  // The path it was opened by; the paths in its errors begin with it.
  const std::string& path() const { return path_; }

  // The next entry, "." and ".." left out: true with `entry` filled in,
  // false at the end, or the failure. `entry` is filled in place, its
  // name in storage the folder keeps, so a listing allocates nothing for
  // each entry:
  //   os::Result<bool> more = true;
  //   while ((more = folder.Next(entry)) && *more) { … }
  //   if (!more) … more.error()
  Result<bool> Next(Entry& entry);

  // Opens entry `name` for reading when it is a regular file or a link to
  // one; anything else fails with kErrIsFolder or kErrInvalid, and is not
  // opened. `kind` is what the listing said of it.
  Result<File> OpenForReading(std::string_view name, Kind kind) const;

  // What the system says of entry `name`, the entry itself, links not
  // followed.
  Result<FileInfo> EntryInfo(std::string_view name) const;

  // Starts a new file that will take the place of entry `target`, with
  // the permission bits of `source` (less the umask) when given. Refused
  // when the target is there and may not be replaced: kErrIsFolder,
  // kErrAccess for a read-only file, the system's code when this user may
  // not open it for writing, kErrOtherName when the system holds it under
  // another name, kErrInvalid for other kinds; and with the system's code
  // where the folder lets no entry be removed again (append-only), since a
  // temporary file there could never go. A link is replaced, never
  // written through. Every error of the replacement names the target.
  Result<Replacement> Replace(std::string_view target, const FileInfo* source = nullptr);

  // The path of entry `name`, as errors name it.
  std::string PathOf(std::string_view name) const;

  struct Impl;

 private:
  Impl* impl_ = nullptr;
  std::string path_;
};

// A new file being written for a target in an open folder. Unless
// Commit succeeds, nothing of it stays behind.
class Replacement {
 public:
  Replacement() = default;
  ~Replacement();
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  bool is_open() const { return impl_ != nullptr; }

  // Writes all of `bytes`.
  Error Write(std::string_view bytes);
  // Puts the complete file on disk and in the target's place. The target
  // is checked again first; when `source` is given, a target that is the
  // source file itself (through any link) is refused with kErrSameFile.
  Error Commit(const FileInfo* source = nullptr);

  struct Impl;

 private:
  friend class Folder;
  explicit Replacement(Impl* impl) : impl_(impl) {}
  void Discard();
  Impl* impl_ = nullptr;
};

// Gives the calling thread a table of open files of its own, for a thread
// that only opens, reads and closes entries of Folders opened before the
// call: the system then looks up each of its descriptors and takes each
// new one without a lock shared with the other threads (on Linux a fifth
// of the time a cached file takes). What it opens from then on is seen by
// no other thread, and it holds the files open at the call until it ends,
// so such a thread must be short-lived and hand back no descriptor. Does
// nothing where the system has no such table or refuses it (a sandbox),
// and under a thread sanitizer, which counts descriptors per process.
void OwnFileTable();

// Opens the file at `path` for reading when it is a regular file or a
// link to one (never waiting on a FIFO).
Result<File> OpenForReading(const std::string& path);

// What the system says of the entry at `path`, links followed.
Result<FileInfo> PathInfo(const std::string& path);
// The same, of the entry itself: a link is a link.
Result<FileInfo> LinkInfo(const std::string& path);

// Where the symbolic link at `path` points, as written in it.
Result<std::string> ReadLink(const std::string& path);

// Paths. On Windows both "\" and "/" separate; on POSIX only "/".

// `folder` and `name` joined with one separator, unless `folder` is empty
// (then `name` alone) or already ends in one.
std::string JoinPath(std::string_view folder, std::string_view name);

// A path split at its last separator into folder and name: a bare name
// lies in "."; a name at the root lies in the root.
struct SplitResult {
  std::string folder;
  std::string name;
};
SplitResult SplitPath(std::string_view path);

// Whether `c` separates path components here.
bool IsSeparator(char c);

// The program's arguments as UTF-8, program name left out (on Windows
// read as Unicode from the system, not through the ANSI code page).
std::vector<std::string> Arguments(int argc, char** argv);

// The standard streams of a command-line program.
enum class Stream { kOut, kErr };
// Writes all of `bytes` (UTF-8 text or raw bytes). To a file or a pipe the
// bytes go as they are, on every system; to a Windows console the text is
// shown as Unicode. A closed pipe is an error, never the program's end.
Error WriteStream(Stream stream, std::string_view bytes);
// Whether the stream is a terminal (a console on Windows).
bool IsTerminal(Stream stream);

}  // namespace os
