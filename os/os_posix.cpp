// The operating-system layer on POSIX (Linux): the system calls alone.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "os/cancel.h"
#include "os/os.h"
#include "os/system.h"

namespace os {

const int kErrNotFound = ENOENT;
const int kErrNotFolder = ENOTDIR;
const int kErrAccess = EACCES;
const int kErrNoMemory = ENOMEM;
const int kErrCancelled = ECANCELED;

namespace {

// Every call that a signal may interrupt goes through here, and is made
// again until it is not interrupted.
template <typename Call>
auto Retry(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// The system's code; EISDIR is the program's kErrIsFolder, which means
// the same on every system.
int LastCode() { return errno == EISDIR ? kErrIsFolder : errno; }
Error LastError() { return Error{LastCode()}; }
Error LastError(std::string path) { return Error{LastCode(), std::move(path)}; }

FileInfo ToInfo(const struct stat& st) {
  FileInfo info;
  info.kind = S_ISREG(st.st_mode)   ? Kind::kFile
              : S_ISDIR(st.st_mode) ? Kind::kFolder
              : S_ISLNK(st.st_mode) ? Kind::kLink
                                    : Kind::kOther;
  info.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.id = static_cast<std::uint64_t>(st.st_ino);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return info;
}

int Fd(File::Handle h) { return static_cast<int>(h); }

void CloseFd(int fd) {
  // close(2) is not made again on EINTR: on Linux the descriptor is gone.
  if (fd >= 0) ::close(fd);
}

// What an entry opened for reading turned out to be: the file, or why it
// is none. Looked at on the open descriptor itself, so that an entry
// swapped for something else since it was looked at is not read.
Result<File> KeepWhenRegular(int fd, std::string path) {
  File file(fd, std::move(path));
  struct stat st;
  if (::fstat(fd, &st) != 0) return LastError(file.path());
  if (!S_ISREG(st.st_mode)) {
    return Error{S_ISDIR(st.st_mode) ? kErrIsFolder : kErrInvalid, file.path()};
  }
  return file;
}

// Every open for reading: O_NONBLOCK keeps it from waiting for a FIFO's
// writer (or on a lease), O_NOCTTY from taking a terminal.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Opens `name` relative to `dir` for reading when it is a regular file (or
// a link to one). The entry is looked at first: opening a FIFO would
// release a writer waiting on it, and opening a device can have effects
// of its own. What was opened is looked at again (KeepWhenRegular).
Result<File> OpenRegular(int dir, const char* name, std::string path) {
  struct stat st;
  if (::fstatat(dir, name, &st, 0) != 0) return LastError(std::move(path));
  if (!S_ISREG(st.st_mode)) {
    return Error{S_ISDIR(st.st_mode) ? kErrIsFolder : kErrInvalid, std::move(path)};
  }
  int fd = Retry([&] { return ::openat(dir, name, kReadFlags); });
  if (fd < 0) return LastError(std::move(path));
  return KeepWhenRegular(fd, std::move(path));
}

// The same for an entry that the folder's listing said is a regular file:
// that was the look before the open, so the entry is opened at once. A link
// put in its place meanwhile is not followed here (O_NOFOLLOW) but looked
// at as any link is; so is an entry that fails to open, so that its error
// is the one the look gives.
Result<File> OpenListedRegular(int dir, const char* name, std::string path) {
  int fd = Retry([&] { return ::openat(dir, name, kReadFlags | O_NOFOLLOW); });
  if (fd < 0) return OpenRegular(dir, name, std::move(path));
  return KeepWhenRegular(fd, std::move(path));
}

Error WriteFd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = Retry([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return LastError();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Error{};
}

void (*g_remove_pending)() = nullptr;

void OnTerminatingSignal(int signal) {
  g_remove_pending();
  ::signal(signal, SIG_DFL);
  // Blocked while this handler runs: delivered, now by default, as it
  // returns, so the program ends as the signal would have ended it.
  ::raise(signal);
}

// Every signal whose default is to end the program and that a program may
// catch. SIGKILL cannot be caught; SIGPIPE and SIGXFSZ are ignored, so that
// a failed write is a value. The real-time signals are added when the
// handlers are set.
constexpr int kTerminatingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,  SIGPWR,  SIGSYS,
};

void CatchTerminating(int signal) {
  struct sigaction action {};
  // Only a signal that still ends the program by default: one ignored
  // when the program started (nohup, a background job) stays ignored, and
  // one with a handler of its own (a sanitizer's, a library's) keeps it.
  if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return;
  action = {};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

// ---- File ------------------------------------------------------------

void File::Close() {
  CloseFd(Fd(handle_));
  handle_ = kNone;
}

Result<std::size_t> File::Read(char* buffer, std::size_t size) const {
  if (Error cancelled = CancelledHere(path_); !cancelled.ok()) return cancelled;
  ssize_t n = Retry([&] { return ::read(Fd(handle_), buffer, size); });
  if (n < 0) return LastError(path_);
  return static_cast<std::size_t>(n);
}

Result<FileInfo> File::Info() const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) return LastError(path_);
  return ToInfo(st);
}

#if defined(__SANITIZE_THREAD__)
#define VORANT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORANT_THREAD_SANITIZER 1
#endif
#endif

void OwnFileTable() {
#ifndef VORANT_THREAD_SANITIZER
  // A refusal (EPERM under a seccomp filter, ENOMEM) leaves the shared
  // table, which serves as before.
  ::unshare(CLONE_FILES);
#endif
}

// ---- Folder ----------------------------------------------------------

struct Folder::Impl {
  int fd = -1;         // the folder, for every step relative to it
  DIR* dir = nullptr;  // its listing, on a descriptor of its own
};

Folder::~Folder() {
  if (!impl_) return;
  if (impl_->dir) ::closedir(impl_->dir);
  CloseFd(impl_->fd);
  delete impl_;
}

Result<Folder> Folder::Open(const std::string& path) {
  if (Error cancelled = CancelledHere(path); !cancelled.ok()) return cancelled;
  const char* p = path.empty() ? "." : path.c_str();
  int fd =
      Retry([&] { return ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) return LastError(path);
  Folder folder;
  folder.impl_ = new (std::nothrow) Impl;
  if (!folder.impl_) {
    CloseFd(fd);
    return Error{kErrNoMemory, path};
  }
  folder.impl_->fd = fd;
  folder.path_ = path;
  return folder;
}

Result<bool> Folder::Next(Entry& entry) {
  if (Error cancelled = CancelledHere(path_); !cancelled.ok()) return cancelled;
  if (!impl_->dir) {
    // The listing reads from a duplicate, so that the folder's own
    // descriptor stays free for the steps relative to it.
    int copy = ::fcntl(impl_->fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || !(impl_->dir = ::fdopendir(copy))) {
      Error error = LastError(path_);
      CloseFd(copy);
      return error;
    }
  }
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(impl_->dir);
    if (!d) {
      if (errno != 0) return LastError(path_);
      return false;
    }
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    entry.name = name;
    switch (d->d_type) {
      case DT_REG: entry.kind = Kind::kFile; break;
      case DT_DIR: entry.kind = Kind::kFolder; break;
      case DT_LNK: entry.kind = Kind::kLink; break;
      // An entry of unknown type counts as what it is once opened.
      case DT_UNKNOWN: entry.kind = Kind::kLink; break;
      default: entry.kind = Kind::kOther; break;
    }
    return true;
  }
}

// ---- What the shared files call --------------------------------------

namespace system {

const int kErrExists = EEXIST;
const int kErrUnsupported = EOPNOTSUPP;

bool IsMissing(int code) { return code == ENOENT; }

std::string ErrorText(int code) { return std::strerror(code); }

// No system call of one thread can be cancelled from another here (a
// signal would interrupt it only where the file system allows, and would
// reach whatever the thread does next): the mark alone stops the task.
std::intptr_t ThisThreadForCancel() { return 0; }
void CancelCalls(std::intptr_t) {}
void CloseThread(std::intptr_t) {}

std::uint64_t ProcessTag() { return static_cast<std::uint64_t>(::getpid()); }

Error EntryInfo(const Folder::Impl& folder, std::string_view name, bool follow, FileInfo& info) {
  struct stat st;
  if (::fstatat(folder.fd, std::string(name).c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return LastError();
  }
  info = ToInfo(st);
  return Error{};
}

Result<File> OpenEntry(const Folder::Impl& folder, std::string_view name, bool known_regular,
                       std::string path) {
  // A name of the folder fits NAME_MAX; copied on the stack, as this runs
  // once for every file listed.
  char n[NAME_MAX + 1];
  if (name.size() > NAME_MAX) return Error{ENAMETOOLONG, std::move(path)};
  name.copy(n, name.size());
  n[name.size()] = '\0';
  return known_regular ? OpenListedRegular(folder.fd, n, std::move(path))
                       : OpenRegular(folder.fd, n, std::move(path));
}

Error MayWrite(const Folder::Impl& folder, std::string_view name) {
  // Opened for writing as a program that writes it in place would, and
  // closed at once: nothing of the file changes. O_NONBLOCK: a lease on it
  // refuses rather than waits; O_NOFOLLOW: a link put there meanwhile is
  // not followed.
  int fd = Retry([&] {
    return ::openat(folder.fd, std::string(name).c_str(),
                    O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  });
  if (fd < 0) return LastError();
  CloseFd(fd);
  return Error{};
}

// POSIX names are bytes, taken as given.
Error HeldUnderName(const Folder::Impl&, std::string_view) { return Error{}; }

Error LetsEntriesGo(const Folder::Impl& folder) {
  int flags = 0;
  // A file system without these attributes has no append-only folders.
  if (::ioctl(folder.fd, FS_IOC_GETFLAGS, &flags) != 0) return Error{};
  if ((flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) return Error{EPERM};
  return Error{};
}

namespace {

// The name by which an unnamed file is given a name.
void ProcName(int fd, char (&path)[64]) {
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
}

}  // namespace

Error CreateUnnamed(const Folder::Impl& folder, std::uint32_t mode, Handle& handle) {
  int fd = Retry([&] {
    return ::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  });
  if (fd < 0) return LastError();
  // It is named through /proc when complete: without /proc (a container,
  // a chroot) a named temporary file serves instead.
  char proc[64];
  ProcName(fd, proc);
  struct stat by_proc, by_fd;
  if (::stat(proc, &by_proc) != 0 || ::fstat(fd, &by_fd) != 0 || by_proc.st_dev != by_fd.st_dev ||
      by_proc.st_ino != by_fd.st_ino) {
    CloseFd(fd);
    return Error{kErrUnsupported};
  }
  handle = fd;
  return Error{};
}

Error CreateNamed(const Folder::Impl& folder, const char* name, std::uint32_t mode,
                  Handle& handle) {
  int fd = Retry([&] {
    return ::openat(folder.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                    static_cast<mode_t>(mode));
  });
  if (fd < 0) return LastError();
  handle = fd;
  return Error{};
}

Error GiveName(const Folder::Impl& folder, Handle handle, const char* name) {
  char proc[64];
  ProcName(Fd(handle), proc);
  if (Retry([&] { return ::linkat(AT_FDCWD, proc, folder.fd, name, AT_SYMLINK_FOLLOW); }) != 0) {
    return LastError();
  }
  return Error{};
}

Error WriteAll(Handle handle, std::string_view bytes) { return WriteFd(Fd(handle), bytes); }

Error StartWriteBack(Handle handle, std::uint64_t offset, std::uint64_t length) {
  // SYNC_FILE_RANGE_WRITE alone: the pages are handed to the disk, nothing
  // is waited for, and the fsync of the flush still makes them durable.
  if (Retry([&] {
        return ::sync_file_range(Fd(handle), static_cast<off_t>(offset), static_cast<off_t>(length),
                                 SYNC_FILE_RANGE_WRITE);
      }) == 0) {
    return Error{};
  }
  // A file system that cannot start it ahead leaves it all to the flush;
  // a disk that failed says so now, as the flush would.
  if (errno == EINVAL || errno == ESPIPE || errno == ENOSYS || errno == EOPNOTSUPP) return Error{};
  return LastError();
}

Error Flush(Handle handle) {
  if (Retry([&] { return ::fsync(Fd(handle)); }) != 0) return LastError();
  return Error{};
}

Error Close(Handle handle, bool) {
  // An interrupted close has closed the descriptor all the same.
  if (::close(Fd(handle)) != 0 && errno != EINTR) return LastError();
  return Error{};
}

Error MoveOver(const Folder::Impl& folder, const char* from, std::string_view to) {
  if (Retry([&] { return ::renameat(folder.fd, from, folder.fd, std::string(to).c_str()); }) != 0) {
    return LastError();
  }
  // The rename itself must reach the disk, not only the file's bytes.
  ::fsync(folder.fd);
  return Error{};
}

void Remove(const Folder::Impl& folder, const char* name) { ::unlinkat(folder.fd, name, 0); }

void OnTermination(void (*remove)()) {
  // Past a file-size limit a write must fail with EFBIG, and into a closed
  // pipe with EPIPE, not end the program.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  g_remove_pending = remove;
  for (int signal : kTerminatingSignals) CatchTerminating(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) CatchTerminating(signal);
}

Error WriteStream(Stream stream, std::string_view bytes) {
  return WriteFd(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO, bytes);
}

}  // namespace system

// ---- Paths and the rest ----------------------------------------------

Result<File> OpenForReading(const std::string& path) {
  return OpenRegular(AT_FDCWD, path.c_str(), path);
}

namespace {

Result<FileInfo> InfoAt(const std::string& path, bool follow) {
  struct stat st;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    return LastError(path);
  }
  return ToInfo(st);
}

}  // namespace

Result<FileInfo> PathInfo(const std::string& path) { return InfoAt(path, true); }

Result<FileInfo> LinkInfo(const std::string& path) { return InfoAt(path, false); }

Result<std::string> ReadLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return LastError(path);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    if (target.size() >= 65536) return Error{ENAMETOOLONG, path};
    target.resize(target.size() * 2);
  }
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsTerminal(Stream stream) {
  return ::isatty(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

namespace system {

bool StartDetached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace system

}  // namespace os
