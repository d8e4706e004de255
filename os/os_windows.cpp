// The operating-system layer on Windows: the wide-character ("W") Win32
// functions throughout, UTF-8 inside the program.
//
// Paths are handed to the system in the "\\?\" form, made absolute first,
// so that no 260-character limit applies and a name is taken exactly as
// listed. A folder is held open without FILE_SHARE_DELETE for as long as
// it is used: while the handle lives, nobody can rename or remove it, so
// the steps by path inside it reach that same folder.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: the others depend on it.
#include <process.h>
#include <shellapi.h>
#include <winioctl.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "os/cancel.h"
#include "os/os.h"
#include "os/system.h"
#include "os/windows_names.h"
#include "text/windows1252.h"

namespace os {

const int kErrNotFound = ERROR_FILE_NOT_FOUND;
const int kErrNotFolder = ERROR_DIRECTORY;
const int kErrAccess = ERROR_ACCESS_DENIED;
const int kErrNoMemory = ERROR_NOT_ENOUGH_MEMORY;
const int kErrCancelled = ERROR_OPERATION_ABORTED;

namespace {

Error LastError(std::string path = {}) {
  DWORD code = GetLastError();
  return Error{code == 0 ? static_cast<int>(ERROR_GEN_FAILURE) : static_cast<int>(code),
               std::move(path)};
}

bool StartsWith(const std::wstring& s, const wchar_t* prefix) {
  return s.compare(0, std::wcslen(prefix), prefix) == 0;
}

// What the system makes of a path it resolves itself: one shorter than
// MAX_PATH characters, the most GetFullPathNameW takes outside the "\\?\"
// form. Empty when it fails.
std::wstring FullPath(const std::wstring& path) {
  DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return {};
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return {};
  full.resize(got);
  return full;
}

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// A longer path, made absolute and resolved here as the system resolves a
// shorter one: either separator, doubled ones made one, "." dropped, ".."
// taking back the name before it (never the drive or the share), and the
// trailing dots and spaces of the last name dropped. Empty when it fails.
std::wstring LongFullPath(const std::wstring& path) {
  constexpr auto npos = std::wstring::npos;
  const bool share = path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1]);
  const bool drive = !share && path.size() >= 2 && path[1] == L':';
  std::wstring full;   // the drive ("C:") or the share ("\\server\share")
  std::size_t at = 0;  // where the names below it begin
  if (share) {
    std::size_t server = path.find_first_of(L"\\/", 2);
    if (server == npos) return {};
    at = path.find_first_of(L"\\/", server + 1);
    if (at == npos) at = path.size();
    full = L"\\\\" + path.substr(2, server - 2) + L"\\" + path.substr(server + 1, at - server - 1);
  } else if (drive && path.size() > 2 && IsSlash(path[2])) {
    full = path.substr(0, 2);
    at = 2;
  } else {
    // From the current folder, the root of the current drive or the
    // current folder of a drive: that start is short, and the system
    // resolves it.
    std::wstring base = FullPath(drive ? path.substr(0, 2) : IsSlash(path[0]) ? L"\\" : L".");
    bool absolute = base.size() >= 3 &&
                    ((base[1] == L':' && IsSlash(base[2])) ||
                     (IsSlash(base[0]) && IsSlash(base[1]) && base[2] != L'?' && base[2] != L'.'));
    if (!absolute) return {};
    return LongFullPath(base + L"\\" + path.substr(drive ? 2 : 0));
  }
  std::vector<std::wstring> names;
  while (at < path.size()) {
    std::size_t end = path.find_first_of(L"\\/", at);
    if (end == npos) end = path.size();
    std::wstring name = path.substr(at, end - at);
    if (name == L"..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.push_back(std::move(name));
    }
    at = end + 1;
  }
  if (!names.empty() && !IsSlash(path.back())) {
    std::wstring& last = names.back();
    while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) last.pop_back();
    if (last.empty()) names.pop_back();
  }
  for (const std::wstring& name : names) full += L'\\' + name;
  if (names.empty()) full += L'\\';
  return full;
}

// The path as the system takes it without a length limit: absolute, with
// backslashes, "." and ".." resolved and doubled separators made one (as
// the plain form would), then prefixed "\\?\" (or "\\?\UNC\" for a share).
std::wstring SystemPath(const std::string& utf8) {
  std::wstring path = utf8.empty() ? std::wstring(L".") : text::Utf8ToWide(utf8);
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;
  std::wstring full = path.size() < MAX_PATH ? FullPath(path) : LongFullPath(path);
  if (full.empty()) return path;
  // A reserved device name in any folder ("C:\data\NUL", up to Windows 10
  // also "CON.xml") comes back as the device itself, "\\.\NUL": it is no
  // share, and stays as it is.
  if (StartsWith(full, L"\\\\.\\") || StartsWith(full, L"\\\\?\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring Child(const std::wstring& folder, std::string_view name) {
  std::wstring path = folder;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += text::Utf8ToWide(name);
  return path;
}

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

HANDLE AsHandle(File::Handle h) { return reinterpret_cast<HANDLE>(h); }

Kind KindOf(DWORD attributes, DWORD reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (reparse_tag == IO_REPARSE_TAG_SYMLINK || reparse_tag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return Kind::kLink;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::kFolder : Kind::kFile;
}

Result<FileInfo> HandleInfo(HANDLE h, bool links_followed) {
  BY_HANDLE_FILE_INFORMATION bh;
  if (!GetFileInformationByHandle(h, &bh)) return LastError();
  DWORD tag = 0;
  if (!links_followed && (bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag_info;
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag_info, sizeof tag_info)) {
      tag = tag_info.ReparseTag;
    }
  }
  FileInfo info;
  info.kind = KindOf(bh.dwFileAttributes, tag);
  info.writable = (bh.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  info.device = bh.dwVolumeSerialNumber;
  info.id = (static_cast<std::uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
  info.size = (static_cast<std::uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
  std::uint64_t ticks = (static_cast<std::uint64_t>(bh.ftLastWriteTime.dwHighDateTime) << 32) |
                        bh.ftLastWriteTime.dwLowDateTime;
  info.modified = static_cast<std::int64_t>(ticks) * 100;  // 100 ns ticks
  // The change time, which no program can set back, is only in the basic
  // information; where a file system has none it stays 0 on both looks.
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    info.changed = static_cast<std::int64_t>(basic.ChangeTime.QuadPart) * 100;
  }
  return info;
}

// What the system says of the entry at a system path; with `follow`
// false, a link is the link itself.
Result<FileInfo> InfoAt(const std::wstring& path, bool follow) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  UniqueHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, flags, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return LastError();
  return HandleInfo(h.get(), follow);
}

// Opens the file at a system path for reading when it is a regular file.
// Others may read it meanwhile, but not write, rename or remove it: the
// bytes read are the bytes that stay.
Result<File> OpenRegular(const std::wstring& path, Kind kind, std::string utf8_path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Error error = LastError(std::move(utf8_path));
    // Windows refuses to open a folder as a file with "access denied".
    if (error.code == ERROR_ACCESS_DENIED) {
      DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error.code = kErrIsFolder;
      }
    }
    return error;
  }
  File file(reinterpret_cast<File::Handle>(h), std::move(utf8_path));
  if (kind != Kind::kFile) {
    if (GetFileType(h) != FILE_TYPE_DISK) return Error{kErrInvalid, file.path()};
    Result<FileInfo> info = HandleInfo(h, true);
    if (!info) return Error{info.error().code, file.path()};
    if (info->kind == Kind::kFolder) return Error{kErrIsFolder, file.path()};
  }
  return file;
}

bool SetDeleteOnClose(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO disposition;
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

BOOL WINAPI OnConsoleEvent(DWORD);

}  // namespace

// ---- File ------------------------------------------------------------

void File::Close() {
  if (handle_ != kNone) CloseHandle(AsHandle(handle_));
  handle_ = kNone;
}

Result<std::size_t> File::Read(char* buffer, std::size_t size) const {
  if (Error cancelled = CancelledHere(path_); !cancelled.ok()) return cancelled;
  DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (ReadFile(AsHandle(handle_), buffer, chunk, &got, nullptr)) return std::size_t{got};
  DWORD code = GetLastError();
  if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return std::size_t{0};
  return Error{static_cast<int>(code), path_};
}

Result<FileInfo> File::Info() const {
  Result<FileInfo> info = HandleInfo(AsHandle(handle_), true);
  if (!info) return Error{info.error().code, path_};
  return info;
}

// Windows keeps one handle table a process.
void OwnFileTable() {}

// ---- Folder ----------------------------------------------------------

struct Folder::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;  // pins the folder and lists it
  std::wstring path;                     // its system path, for steps inside it
  // The listing: one buffer of entries at a time from the held handle.
  // Kept small (some hundred names): the system looks at each entry as it
  // fills the buffer, and on a file server the first names reach the
  // threads that read them only once the whole buffer is full.
  static constexpr DWORD kListBytes = 16 * 1024;
  std::unique_ptr<LONGLONG[]> list;  // aligned as the entries need
  DWORD at = 0;
  bool more = false;  // entries of the buffer remain
  bool done = false;  // the listing has ended
  std::string name;   // the current entry, UTF-8
};

Folder::~Folder() {
  if (!impl_) return;
  CloseHandle(impl_->handle);
  delete impl_;
}

Result<Folder> Folder::Open(const std::string& path) {
  if (Error cancelled = CancelledHere(path); !cancelled.ok()) return cancelled;
  if (Error refused = CheckPath(path); !refused.ok()) return refused;
  std::wstring system_path = SystemPath(path);
  // No FILE_SHARE_DELETE: while this handle lives the folder cannot be
  // renamed or removed, by anyone.
  UniqueHandle h(CreateFileW(system_path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return LastError(path);
  Result<FileInfo> info = HandleInfo(h.get(), true);
  if (!info) return Error{info.error().code, path};
  if (info->kind != Kind::kFolder) return Error{kErrNotFolder, path};
  Folder folder;
  folder.impl_ = new (std::nothrow) Impl;
  if (!folder.impl_) return Error{kErrNoMemory, path};
  folder.impl_->handle = h.release();
  folder.impl_->path = std::move(system_path);
  folder.path_ = path;
  return folder;
}

Result<bool> Folder::Next(Entry& entry) {
  if (Error cancelled = CancelledHere(path_); !cancelled.ok()) return cancelled;
  Impl& f = *impl_;
  if (!f.list) {
    f.list.reset(new (std::nothrow) LONGLONG[Impl::kListBytes / sizeof(LONGLONG)]);
    if (!f.list) return Error{kErrNoMemory, path_};
  }
  for (;;) {
    if (!f.more) {
      if (f.done) return false;
      // Read from the held handle itself: the entries are those of the
      // pinned folder, whatever its path names meanwhile.
      if (!GetFileInformationByHandleEx(f.handle, FileIdBothDirectoryInfo, f.list.get(),
                                        Impl::kListBytes)) {
        DWORD code = GetLastError();
        f.done = true;
        if (code != ERROR_NO_MORE_FILES) return Error{static_cast<int>(code), path_};
        return false;
      }
      f.at = 0;
      f.more = true;
    }
    const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(
        reinterpret_cast<const char*>(f.list.get()) + f.at);
    if (info->NextEntryOffset == 0) {
      f.more = false;
    } else {
      f.at += info->NextEntryOffset;
    }
    std::size_t length = info->FileNameLength / sizeof(wchar_t);
    if ((length == 1 && info->FileName[0] == L'.') ||
        (length == 2 && info->FileName[0] == L'.' && info->FileName[1] == L'.')) {
      continue;
    }
    text::WideToUtf8({info->FileName, length}, f.name);
    entry.name = f.name;
    // For a reparse point the extended-attribute size holds its tag.
    entry.kind = KindOf(info->FileAttributes, info->EaSize);
    return true;
  }
}

// ---- What the shared files call --------------------------------------

namespace system {

const int kErrExists = ERROR_FILE_EXISTS;
const int kErrUnsupported = ERROR_NOT_SUPPORTED;

bool IsMissing(int code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

std::string ErrorText(int code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || !text) return "systemfel " + std::to_string(static_cast<unsigned>(code));
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
  std::string result = ::text::WideToUtf8({text, n});
  LocalFree(text);
  return result;
}

std::intptr_t ThisThreadForCancel() {
  // CancelSynchronousIo needs a handle with THREAD_TERMINATE access;
  // GetCurrentThread's pseudo handle names whichever thread uses it.
  HANDLE thread = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
  return thread ? reinterpret_cast<std::intptr_t>(thread) : 0;
}

void CancelCalls(std::intptr_t thread) {
  // Fails with ERROR_NOT_FOUND when the thread waits in no call that can
  // be cancelled: it is between calls, and the mark stops it at its next.
  CancelSynchronousIo(reinterpret_cast<HANDLE>(thread));
}

void CloseThread(std::intptr_t thread) { CloseHandle(reinterpret_cast<HANDLE>(thread)); }

std::uint64_t ProcessTag() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(GetCurrentProcessId()) ^
         (static_cast<std::uint64_t>(now.QuadPart) >> 32);
}

Error EntryInfo(const Folder::Impl& folder, std::string_view name, bool follow, FileInfo& info) {
  // A name the system would take for a device or a stream is no entry of
  // the folder to look at, nor a target to replace.
  if (Error refusal = WindowsNameRefusal(name); !refusal.ok()) return refusal;
  Result<FileInfo> got = InfoAt(Child(folder.path, name), follow);
  if (!got) return got.error();
  info = *got;
  return Error{};
}

Result<File> OpenEntry(const Folder::Impl& folder, std::string_view name, bool known_regular,
                       std::string path) {
  if (Error refusal = WindowsNameRefusal(name); !refusal.ok()) {
    return Error{refusal.code, std::move(path)};
  }
  return OpenRegular(Child(folder.path, name), known_regular ? Kind::kFile : Kind::kLink,
                     std::move(path));
}

Error MayWrite(const Folder::Impl& folder, std::string_view name) {
  // Opened for writing as a program that writes it in place would, and
  // closed at once: the read-only attribute, the file's ACL and a process
  // that holds it without sharing all refuse here, as they would refuse
  // that program. Sharing everything itself, this open stops nobody.
  HANDLE h = CreateFileW(Child(folder.path, name).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return Error{};
}

Error HeldUnderName(const Folder::Impl& folder, std::string_view name) {
  // A name with a wildcard is no name Windows holds; FindFirstFileW would
  // take it for a pattern.
  if (name.find_first_of("*?") != std::string_view::npos) return Error{};
  const std::wstring asked = text::Utf8ToWide(name);
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(Child(folder.path, name).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    Error error = LastError();
    return IsMissing(error.code) ? Error{} : error;
  }
  FindClose(h);
  // The system matches names without regard to case (under Wine, on a
  // file system that keeps case, also to a file that differs in it); the
  // name it reports is the one it holds.
  return asked == found.cFileName ? Error{} : Error{kErrOtherName};
}

// Windows has no folder that lets entries be made but none removed.
Error LetsEntriesGo(const Folder::Impl&) { return Error{}; }

// Windows has no file without a name; a named one marked for deletion
// serves the same end.
Error CreateUnnamed(const Folder::Impl&, std::uint32_t, Handle&) { return Error{kErrUnsupported}; }

// No security attributes: the new file gets the ACL its folder hands to
// new files, as any file made there does; the source's own is not copied.
Error CreateNamed(const Folder::Impl& folder, const char* name, std::uint32_t, Handle& handle) {
  HANDLE h = CreateFileW(Child(folder.path, name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Error error = LastError();
    if (error.code == ERROR_ALREADY_EXISTS) error.code = ERROR_FILE_EXISTS;
    return error;
  }
  // Marked for deletion at once: should the program be ended in any way
  // before Close keeps it, the system removes the file as it closes the
  // handle.
  SetDeleteOnClose(h, true);
  handle = reinterpret_cast<Handle>(h);
  return Error{};
}

Error GiveName(const Folder::Impl&, Handle, const char*) { return Error{kErrUnsupported}; }

Error WriteAll(Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle), bytes.data(), chunk, &written, nullptr)) return LastError();
    bytes.remove_prefix(written);
  }
  return Error{};
}

// Win32 has no call that starts the write of a range without waiting for
// it: FlushFileBuffers at the flush does all of it.
Error StartWriteBack(Handle, std::uint64_t, std::uint64_t) { return Error{}; }

Error Flush(Handle handle) {
  if (!FlushFileBuffers(AsHandle(handle))) return LastError();
  return Error{};
}

Error Close(Handle handle, bool keep) {
  HANDLE h = AsHandle(handle);
  Error error;
  if (!SetDeleteOnClose(h, !keep) && keep) error = LastError();
  if (!CloseHandle(h) && error.ok()) error = LastError();
  return error;
}

Error MoveOver(const Folder::Impl& folder, const char* from, std::string_view to) {
  if (!MoveFileExW(Child(folder.path, from).c_str(), Child(folder.path, to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  return Error{};
}

void Remove(const Folder::Impl& folder, const char* name) {
  DeleteFileW(Child(folder.path, name).c_str());
}

namespace {
void (*g_remove_pending)() = nullptr;
}

void OnTermination(void (*remove)()) {
  g_remove_pending = remove;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace system

namespace {

// The handler runs on a thread of its own while the program goes on; the
// default handler that comes after it ends the program.
BOOL WINAPI OnConsoleEvent(DWORD) {
  system::g_remove_pending();
  return FALSE;
}

}  // namespace

// ---- Paths and the rest ----------------------------------------------

Result<File> OpenForReading(const std::string& path) {
  if (Error refused = CheckPath(path); !refused.ok()) return refused;
  return OpenRegular(SystemPath(path), Kind::kLink, path);
}

namespace {

// What the system says of the entry at `path`, after the name checks.
Result<FileInfo> PathInfoAt(const std::string& path, bool follow) {
  if (Error refused = CheckPath(path); !refused.ok()) return refused;
  Result<FileInfo> info = InfoAt(SystemPath(path), follow);
  if (!info) return Error{info.error().code, path};
  return info;
}

}  // namespace

Result<FileInfo> PathInfo(const std::string& path) { return PathInfoAt(path, true); }

Result<FileInfo> LinkInfo(const std::string& path) { return PathInfoAt(path, false); }

Result<std::string> ReadLink(const std::string& path) {
  if (Error refused = CheckPath(path); !refused.ok()) return refused;
  UniqueHandle h(CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return LastError(path);
  // The reparse data of a symbolic link or a junction, as the system
  // lays it out (the headers for drivers alone declare it).
  struct Reparse {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset, substitute_length, print_offset, print_length;
  };
  std::unique_ptr<LONGLONG[]> buffer(new (std::nothrow) LONGLONG[16 * 1024 / sizeof(LONGLONG)]);
  if (!buffer) return Error{kErrNoMemory, path};
  DWORD got = 0;
  if (!DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.get(), 16 * 1024, &got,
                       nullptr)) {
    return LastError(path);
  }
  if (got < sizeof(Reparse)) return Error{kErrInvalid, path};
  const auto* reparse = reinterpret_cast<const Reparse*>(buffer.get());
  // A symbolic link has a flags word before its names; a junction has not.
  std::size_t names = sizeof(Reparse);
  if (reparse->tag == IO_REPARSE_TAG_SYMLINK) {
    names += sizeof(ULONG);
  } else if (reparse->tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return Error{kErrInvalid, path};
  }
  std::size_t begin = names + reparse->print_offset;
  if (begin + reparse->print_length > got) return Error{kErrInvalid, path};
  return text::WideToUtf8(
      {reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(buffer.get()) + begin),
       reparse->print_length / sizeof(wchar_t)});
}

std::vector<std::string> Arguments(int argc, char** argv) {
  // The wide command line: the ANSI one has already lost every character
  // outside the code page.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(text::WideToUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

namespace {

HANDLE StreamHandle(Stream stream) {
  return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE h) {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}

// The bytes at the end of `text` that begin a UTF-8 character whose other
// bytes come with the next write.
std::size_t IncompleteTail(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// To a console the text goes as UTF-16, so that every character shows
// whatever the console's code page; a character split between two writes
// waits for its other bytes.
Error WriteConsoleText(HANDLE h, Stream stream, std::string_view bytes) {
  static std::string carried[2];
  std::string& carry = carried[stream == Stream::kOut ? 0 : 1];
  std::string text = carry + std::string(bytes);
  std::size_t tail = IncompleteTail(text);
  carry = text.substr(text.size() - tail);
  text.resize(text.size() - tail);
  std::wstring wide = ::text::Utf8ToWide(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD chunk = rest.size() > 8192 ? 8192 : static_cast<DWORD>(rest.size());
    DWORD written = 0;
    if (!WriteConsoleW(h, rest.data(), chunk, &written, nullptr)) return LastError();
    if (written == 0) return Error{ERROR_WRITE_FAULT};
    rest.remove_prefix(written);
  }
  return Error{};
}

}  // namespace

namespace system {

Error WriteStream(Stream stream, std::string_view bytes) {
  HANDLE h = StreamHandle(stream);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return Error{ERROR_INVALID_HANDLE};
  if (IsConsole(h)) return WriteConsoleText(h, stream, bytes);
  // To a file or a pipe: the bytes as they are, as on every system.
  return WriteAll(reinterpret_cast<Handle>(h), bytes);
}

}  // namespace system

bool IsTerminal(Stream stream) { return IsConsole(StreamHandle(stream)); }

namespace system {

namespace {

unsigned __stdcall RunDetachedBody(void* body) {
  const std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(body));
  (*run)();
  return 0;
}

}  // namespace

bool StartDetached(std::function<void()> body) {
  // A thread of the C runtime's own, its handle closed at once, rather
  // than a detached std::thread: under Wine, with other programs starting
  // threads at the same time, a std::thread that was detached now and then
  // never ran its body.
  auto run = std::make_unique<std::function<void()>>(std::move(body));
  const std::uintptr_t thread = _beginthreadex(nullptr, 0, &RunDetachedBody, run.get(), 0, nullptr);
  if (thread == 0) return false;
  run.release();
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  return true;
}

}  // namespace system

}  // namespace os
