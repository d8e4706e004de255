// The operating-system layer on POSIX (Linux).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include "os/os.h"

namespace os {

const int kErrNotFound = ENOENT;
const int kErrIsFolder = EISDIR;
const int kErrNotFolder = ENOTDIR;
const int kErrAccess = EACCES;
const int kErrInvalid = EINVAL;
const int kErrNoMemory = ENOMEM;
const int kErrSameFile = EEXIST;
const int kErrChanged = ESTALE;

std::string Error::Text() const {
  if (code == kErrSameFile) return "målfilen är källfilen själv";
  if (code == kErrChanged) return "filen ändrades medan den lästes";
  return std::strerror(code);
}

namespace {

Error LastError() { return Error{errno}; }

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
  return info;
}

int Fd(File::Handle h) { return static_cast<int>(h); }

void CloseFd(int fd) {
  // close(2) is not retried on EINTR: on Linux the descriptor is gone.
  if (fd >= 0) ::close(fd);
}

// Opens `name` relative to `dir` for reading, checking that it is a
// regular file. O_NONBLOCK: should the entry have become a FIFO since it
// was listed, the open must not wait for a writer.
File OpenRegular(int dir, const char* name, bool known_regular, Error& error) {
  int fd;
  do {
    fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = LastError();
    return File();
  }
  File file(fd);
  if (!known_regular) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      error = LastError();
      return File();
    }
    if (!S_ISREG(st.st_mode)) {
      error = Error{S_ISDIR(st.st_mode) ? kErrIsFolder : kErrInvalid};
      return File();
    }
  }
  return file;
}

// Files being written under a temporary name, removed by the handler of
// the terminating signals. Touched only with async-signal-safe calls.
struct PendingSlot {
  std::atomic<bool> used{false};
  int dir = -1;
  char name[40] = {};
};
constexpr int kPendingSlots = 8;
PendingSlot g_pending[kPendingSlots];

PendingSlot* ClaimSlot(int dir, const char* name) {
  for (PendingSlot& slot : g_pending) {
    bool expected = false;
    if (slot.used.load()) continue;
    slot.dir = dir;
    std::strncpy(slot.name, name, sizeof slot.name - 1);
    if (slot.used.compare_exchange_strong(expected, true)) return &slot;
  }
  return nullptr;
}

void ReleaseSlot(PendingSlot* slot) {
  if (slot) slot->used.store(false);
}

void OnTerminatingSignal(int signal) {
  for (PendingSlot& slot : g_pending) {
    if (slot.used.load()) ::unlinkat(slot.dir, slot.name, 0);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

bool g_force_named = false;

// The name of a temporary file: it starts with "." and does not end in
// ".xml", so no list shows it.
void TempName(char (&name)[40]) {
  static std::atomic<unsigned> counter{0};
  unsigned long long tag =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<unsigned long long>(::getpid()) << 32) ^ counter.fetch_add(1);
  std::snprintf(name, sizeof name, ".vorant-%012llx.tmp", tag & 0xFFFFFFFFFFFFull);
}

// Why the existing entry `target` of `dir` must be left alone: a read-only
// file keeps its contents (checked by its mode, since root is not stopped
// by permissions); a folder is never replaced; a link is replaced by the
// new file, never written through.
Error TargetRefusal(int dir, const char* target) {
  struct stat st;
  if (::fstatat(dir, target, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Error{} : LastError();
  }
  if (S_ISDIR(st.st_mode)) return Error{kErrIsFolder};
  if (S_ISLNK(st.st_mode)) return Error{};
  if (!S_ISREG(st.st_mode)) return Error{kErrInvalid};
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Error{kErrAccess};
  return Error{};
}

}  // namespace

// ---- File ------------------------------------------------------------

void File::Close() {
  CloseFd(Fd(handle_));
  handle_ = kNone;
}

std::size_t File::Read(char* buffer, std::size_t size, Error& error) const {
  for (;;) {
    ssize_t n = ::read(Fd(handle_), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    error = LastError();
    return 0;
  }
}

std::optional<FileInfo> File::Info(Error& error) const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) {
    error = LastError();
    return std::nullopt;
  }
  return ToInfo(st);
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

Folder Folder::Open(const std::string& path, Error& error) {
  const char* p = path.empty() ? "." : path.c_str();
  int fd;
  do {
    fd = ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = LastError();
    return Folder();
  }
  Folder folder;
  folder.impl_ = new (std::nothrow) Impl;
  if (!folder.impl_) {
    CloseFd(fd);
    error = Error{kErrNoMemory};
    return Folder();
  }
  folder.impl_->fd = fd;
  return folder;
}

bool Folder::Next(Entry& entry, Error& error) {
  if (!impl_->dir) {
    // The listing reads from a duplicate, so that the folder's own
    // descriptor stays free for the steps relative to it.
    int copy = ::fcntl(impl_->fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || !(impl_->dir = ::fdopendir(copy))) {
      error = LastError();
      CloseFd(copy);
      return false;
    }
  }
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(impl_->dir);
    if (!d) {
      if (errno != 0) error = LastError();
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

File Folder::OpenEntry(std::string_view name, bool known_regular, Error& error) const {
  // A name of the folder fits NAME_MAX; copied on the stack, as this runs
  // once for every file listed.
  char n[NAME_MAX + 1];
  if (name.size() > NAME_MAX) {
    error = Error{ENAMETOOLONG};
    return File();
  }
  name.copy(n, name.size());
  n[name.size()] = '\0';
  return OpenRegular(impl_->fd, n, known_regular, error);
}

std::optional<FileInfo> Folder::EntryInfo(std::string_view name, Error& error) const {
  struct stat st;
  if (::fstatat(impl_->fd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    error = LastError();
    return std::nullopt;
  }
  return ToInfo(st);
}

// ---- Replacement -----------------------------------------------------

struct Replacement::Impl {
  int dir = -1;  // the folder's descriptor, owned by the Folder
  std::string target;
  int fd = -1;
  bool unnamed = false;  // O_TMPFILE: the file has no name until Commit
  char temp[40] = {};    // the temporary name, when it has one
  PendingSlot* slot = nullptr;
};

Replacement Folder::Replace(std::string_view target, Error& error) {
  std::string t(target);
  if (Error refusal = TargetRefusal(impl_->fd, t.c_str()); !refusal.ok()) {
    error = refusal;
    return Replacement();
  }
  auto* r = new (std::nothrow) Replacement::Impl;
  if (!r) {
    error = Error{kErrNoMemory};
    return Replacement();
  }
  Replacement replacement(r);
  r->dir = impl_->fd;
  r->target = std::move(t);
  // An unnamed file: a process killed while writing leaves nothing.
  do {
    r->fd = g_force_named ? -1 : ::openat(r->dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (r->fd < 0 && errno == EINTR);
  if (r->fd >= 0) {
    r->unnamed = true;
    return replacement;
  }
  // The file system has no unnamed files: a named one, removed on the
  // terminating signals.
  for (int attempt = 0; attempt < 100; ++attempt) {
    TempName(r->temp);
    r->slot = ClaimSlot(r->dir, r->temp);
    r->fd = ::openat(r->dir, r->temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (r->fd >= 0) return replacement;
    int e = errno;
    ReleaseSlot(r->slot);
    r->slot = nullptr;
    r->temp[0] = '\0';
    if (e != EEXIST && e != EINTR) {
      error = Error{e};
      return Replacement();
    }
  }
  error = Error{EEXIST};
  return Replacement();
}

void Replacement::Discard() {
  if (!impl_) return;
  CloseFd(impl_->fd);
  if (impl_->temp[0] != '\0') ::unlinkat(impl_->dir, impl_->temp, 0);
  ReleaseSlot(impl_->slot);
  delete impl_;
  impl_ = nullptr;
}

Error Replacement::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(impl_->fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Error{};
}

Error Replacement::Commit(const FileInfo* source) {
  Impl& r = *impl_;
  if (::fsync(r.fd) != 0) return LastError();
  // The target may have changed while the copy was written.
  if (Error refusal = TargetRefusal(r.dir, r.target.c_str()); !refusal.ok()) return refusal;
  if (source) {
    struct stat st;
    if (::fstatat(r.dir, r.target.c_str(), &st, 0) == 0 && ToInfo(st).SameFile(*source)) {
      return Error{kErrSameFile};
    }
  }
  if (r.unnamed) {
    // Named now that it is complete, then moved over the target: a link
    // cannot replace an entry, a rename can.
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", r.fd);
    for (int attempt = 0;; ++attempt) {
      TempName(r.temp);
      r.slot = ClaimSlot(r.dir, r.temp);
      if (::linkat(AT_FDCWD, proc, r.dir, r.temp, AT_SYMLINK_FOLLOW) == 0) break;
      int e = errno;
      ReleaseSlot(r.slot);
      r.slot = nullptr;
      r.temp[0] = '\0';
      if (e != EEXIST || attempt == 100) return Error{e};
    }
  }
  if (::close(r.fd) != 0 && errno != EINTR) {
    r.fd = -1;
    return LastError();
  }
  r.fd = -1;
  if (::renameat(r.dir, r.temp, r.dir, r.target.c_str()) != 0) return LastError();
  r.temp[0] = '\0';
  // The rename itself must reach the disk, not only the file's bytes.
  ::fsync(r.dir);
  return Error{};
}

// ---- Paths and the rest ----------------------------------------------

File OpenForReading(const std::string& path, Error& error) {
  return OpenRegular(AT_FDCWD, path.c_str(), false, error);
}

std::optional<FileInfo> PathInfo(const std::string& path, Error& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = LastError();
    return std::nullopt;
  }
  return ToInfo(st);
}

std::optional<FileInfo> LinkInfo(const std::string& path, Error& error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    error = LastError();
    return std::nullopt;
  }
  return ToInfo(st);
}

std::optional<std::string> ReadLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    if (target.size() >= 65536) return std::nullopt;
    target.resize(target.size() * 2);
  }
}

void ForceNamedTemporaryFiles(bool force) { g_force_named = force; }

void RemovePendingFilesOnTermination() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

Error WriteStream(Stream stream, std::string_view bytes) {
  const int fd = stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Error{};
}

bool IsTerminal(Stream stream) {
  return ::isatty(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace os
