// The safe replace, the same rules on every system: which target may be
// replaced, the temporary names, the attempts, and what is left when
// anything fails (nothing). Each system's file supplies only the calls.
#include <chrono>
#include <cstdio>
#include <new>
#include <utility>

#include "os/os.h"
#include "os/system.h"
#include "os/temporary_files_on_signal.h"

namespace os {

namespace system {
std::atomic<bool> g_force_named{false};
std::atomic<const char*> g_temporary_name{nullptr};
}  // namespace system

struct Replacement::Impl {
  const Folder::Impl* folder = nullptr;  // owned by the Folder, which outlives this
  std::string target;                    // the entry's name
  std::string path;                      // the target's path, which every error names
  system::Handle handle = File::kNone;
  std::uint64_t written = 0;           // bytes written so far
  std::uint64_t on_way_to_disk = 0;    // of them, those whose write-back has started
  bool unnamed = false;                // no name until Commit gives it one
  char temp[pending::kNameSize] = {};  // the temporary name, once it has one
  pending::Slot* slot = nullptr;
};

namespace {

// Names tried before giving up: each is new, so a clash is a fluke.
constexpr int kAttempts = 100;

// A large copy sends what it has written to the disk every this many
// bytes while it writes on, so that the disk works while the copy is
// made rather than all of it at the flush; a small copy is flushed in one
// go, as before.
constexpr std::uint64_t kWriteBackStep = 8u << 20;

// The name of a temporary file: it starts with "." and does not end in
// ".xml", so no list shows it.
void TempName(char (&name)[pending::kNameSize]) {
  if (const char* fixed = system::g_temporary_name.load()) {
    std::snprintf(name, sizeof name, "%s", fixed);
    return;
  }
  static std::atomic<unsigned> counter{0};
  std::uint64_t tag =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (system::ProcessTag() << 32) ^ counter.fetch_add(1);
  std::snprintf(name, sizeof name, ".vorant-%012llx.tmp",
                static_cast<unsigned long long>(tag & 0xFFFFFFFFFFFFull));
}

// Why the existing entry `target` must be left alone (ok: it need not): a
// read-only file keeps its contents (checked by its attributes too, since
// root and administrators are not stopped by permissions), and a file
// this user may not open for writing is not replaced by a rename that
// the folder's rights would allow; a file the system holds under another
// name is not the one asked for; a folder is never replaced; a link is
// replaced by the new file, never written through.
Error TargetRefusal(const Folder::Impl& folder, std::string_view target) {
  FileInfo info;
  if (Error error = system::EntryInfo(folder, target, false, info); !error.ok()) {
    return system::IsMissing(error.code) ? Error{} : error;
  }
  if (Error other = system::HeldUnderName(folder, target); !other.ok()) return other;
  switch (info.kind) {
    case Kind::kFolder: return Error{kErrIsFolder};
    case Kind::kLink: return Error{};
    case Kind::kOther: return Error{kErrInvalid};
    case Kind::kFile:
      if (!info.writable) return Error{kErrAccess};
      return system::MayWrite(folder, target);
  }
  return Error{kErrInvalid};
}

// A target that is the source itself, through any link, is refused before
// anything else is asked of it: opening the source's own file for writing
// would fail for the reading handle's sake, and say less.
Error SameFileRefusal(const Folder::Impl& folder, std::string_view target, const FileInfo* source) {
  FileInfo info;
  if (source && system::EntryInfo(folder, target, true, info).ok() && info.SameFile(*source)) {
    return Error{kErrSameFile};
  }
  return Error{};
}

// The permission bits a new file is made with: the source's, without the
// set-user, set-group and sticky bits, as cp gives them (a source of mode
// 0 gives a copy of mode 0); the system takes the umask off. Windows has
// no such bits and ignores them.
std::uint32_t NewFileMode(const FileInfo* source) { return source ? source->mode & 0777u : 0666u; }

// Gives the new file a temporary name through `make` (which creates or
// names it), trying new names while the name is taken. The name is
// registered for removal on a signal before the file can exist.
template <typename Make>
Error NameTemporary(Replacement::Impl& r, Make make) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    TempName(r.temp);
    r.slot = pending::Claim(*r.folder, r.temp);
    Error error = make(r.temp);
    if (error.ok()) return error;
    pending::Release(r.slot);
    r.slot = nullptr;
    r.temp[0] = '\0';
    if (error.code != system::kErrExists) return error;
  }
  // Not "exists": that would read as if the target were in the way.
  return Error{kErrNamesUsedUp};
}

}  // namespace

Result<Replacement> Folder::Replace(std::string_view target, const FileInfo* source) {
  pending::PrepareForWriting();
  std::string path = PathOf(target);
  if (Error same = SameFileRefusal(*impl_, target, source); !same.ok()) {
    return Error{same.code, std::move(path)};
  }
  if (Error refusal = TargetRefusal(*impl_, target); !refusal.ok()) {
    return Error{refusal.code, std::move(path)};
  }
  // A folder that lets no entry go would keep the temporary file for good
  // once the move fails: nothing is made there.
  if (Error kept = system::LetsEntriesGo(*impl_); !kept.ok()) {
    return Error{kept.code, std::move(path)};
  }
  const std::uint32_t mode = NewFileMode(source);
  auto* r = new (std::nothrow) Replacement::Impl;
  if (!r) return Error{kErrNoMemory, std::move(path)};
  Replacement replacement(r);
  r->folder = impl_;
  r->target = std::string(target);
  r->path = std::move(path);
  // An unnamed file first: a process killed while writing leaves nothing.
  if (!system::g_force_named.load() && system::CreateUnnamed(*impl_, mode, r->handle).ok()) {
    r->unnamed = true;
    return replacement;
  }
  // The file system has no unnamed files: a named one, removed on any
  // failure and on the terminating signals.
  const Folder::Impl& folder = *impl_;
  if (Error error = NameTemporary(
          *r, [&](const char* name) { return system::CreateNamed(folder, name, mode, r->handle); });
      !error.ok()) {
    return Error{error.code, r->path};
  }
  return replacement;
}

void Replacement::Discard() {
  if (!impl_) return;
  if (impl_->handle != File::kNone) system::Close(impl_->handle, false);
  if (impl_->temp[0] != '\0') system::Remove(*impl_->folder, impl_->temp);
  pending::Release(impl_->slot);
  delete impl_;
  impl_ = nullptr;
}

Error Replacement::Write(std::string_view bytes) {
  Impl& r = *impl_;
  Error error = system::WriteAll(r.handle, bytes);
  if (error.ok()) {
    r.written += bytes.size();
    if (r.written - r.on_way_to_disk >= kWriteBackStep) {
      error = system::StartWriteBack(r.handle, r.on_way_to_disk, r.written - r.on_way_to_disk);
      r.on_way_to_disk = r.written;
    }
  }
  if (!error.ok()) error.path = r.path;
  return error;
}

Error Replacement::Commit(const FileInfo* source) {
  Impl& r = *impl_;
  // Every error of the replacement names the target.
  auto fail = [&r](const Error& error) { return Error{error.code, r.path}; };
  if (Error error = system::Flush(r.handle); !error.ok()) return fail(error);
  // The target may have changed while the copy was written.
  if (Error same = SameFileRefusal(*r.folder, r.target, source); !same.ok()) return fail(same);
  if (Error refusal = TargetRefusal(*r.folder, r.target); !refusal.ok()) return fail(refusal);
  if (r.unnamed) {
    // Named now that it is complete, then moved over the target: a name
    // can only be given to a new entry, a move can replace one.
    if (Error error = NameTemporary(
            r, [&r](const char* name) { return system::GiveName(*r.folder, r.handle, name); });
        !error.ok()) {
      return fail(error);
    }
  }
  const system::Handle handle = r.handle;
  r.handle = File::kNone;
  if (Error error = system::Close(handle, true); !error.ok()) return fail(error);
  if (Error error = system::MoveOver(*r.folder, r.temp, r.target); !error.ok()) return fail(error);
  r.temp[0] = '\0';
  pending::Release(r.slot);
  r.slot = nullptr;
  // A name the system matched to another entry (one that differs in case)
  // put the copy under that entry's name: not the file asked for.
  if (Error other = system::HeldUnderName(*r.folder, r.target); !other.ok()) return fail(other);
  return Error{};
}

}  // namespace os
