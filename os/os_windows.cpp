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
#include <shellapi.h>
#include <winioctl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "os/os.h"
#include "text/windows1252.h"

namespace os {

const int kErrNotFound = ERROR_FILE_NOT_FOUND;
const int kErrNotFolder = ERROR_DIRECTORY;
const int kErrAccess = ERROR_ACCESS_DENIED;
const int kErrNoMemory = ERROR_NOT_ENOUGH_MEMORY;
// Codes of this program's own, for what the system has no code of its
// own that says it: bit 29 marks codes the system never uses.
const int kErrIsFolder = 0x20000001;
const int kErrInvalid = 0x20000002;
const int kErrSameFile = 0x20000003;
const int kErrChanged = 0x20000004;

namespace {

std::wstring Wide(std::string_view utf8) {
  std::u16string u16 = text::Utf8ToUtf16(utf8);
  return std::wstring(u16.begin(), u16.end());
}

std::string Narrow(const wchar_t* text, std::size_t size) {
  return text::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), size));
}

Error LastError() {
  DWORD code = GetLastError();
  return Error{code == 0 ? static_cast<int>(ERROR_GEN_FAILURE) : static_cast<int>(code)};
}

bool StartsWith(const std::wstring& s, const wchar_t* prefix) {
  return s.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The path as the system takes it without a length limit: absolute, with
// backslashes, "." and ".." resolved and doubled separators made one (as
// the plain form would), then prefixed "\\?\" (or "\\?\UNC\" for a share).
std::wstring SystemPath(const std::string& utf8) {
  std::wstring path = utf8.empty() ? std::wstring(L".") : Wide(utf8);
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;
  DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return path;
  full.resize(got);
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring Child(const std::wstring& folder, std::string_view name) {
  std::wstring path = folder;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += Wide(name);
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

std::optional<FileInfo> HandleInfo(HANDLE h, bool links_followed, Error& error) {
  BY_HANDLE_FILE_INFORMATION bh;
  if (!GetFileInformationByHandle(h, &bh)) {
    error = LastError();
    return std::nullopt;
  }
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
  return info;
}

// What the system says of the entry at a system path; with `follow`
// false, a link is the link itself.
std::optional<FileInfo> InfoAt(const std::wstring& path, bool follow, Error& error) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  UniqueHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, flags, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) {
    error = LastError();
    return std::nullopt;
  }
  return HandleInfo(h.get(), follow, error);
}

// Opens the file at a system path for reading when it is a regular file.
// Others may read it meanwhile, but not write, rename or remove it: the
// bytes read are the bytes that stay.
File OpenRegular(const std::wstring& path, Kind kind, Error& error) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = LastError();
    // Windows refuses to open a folder as a file with "access denied".
    if (error.code == ERROR_ACCESS_DENIED) {
      DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = Error{kErrIsFolder};
      }
    }
    return File();
  }
  File file(reinterpret_cast<File::Handle>(h));
  if (kind != Kind::kFile) {
    if (GetFileType(h) != FILE_TYPE_DISK) {
      error = Error{kErrInvalid};
      return File();
    }
    std::optional<FileInfo> info = HandleInfo(h, true, error);
    if (!info) return File();
    if (info->kind == Kind::kFolder) {
      error = Error{kErrIsFolder};
      return File();
    }
  }
  return file;
}

// Files being written under a temporary name, removed when a console
// event (Ctrl+C, Ctrl+Break, the console window closed, logoff, shutdown)
// ends the program. The handler runs on a thread of its own, so a lock
// suffices.
std::mutex g_pending_lock;
constexpr int kPendingSlots = 8;
std::wstring g_pending[kPendingSlots];

int ClaimSlot(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_pending_lock);
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pending[i].empty()) {
      g_pending[i] = path;
      return i;
    }
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot < 0) return;
  std::lock_guard<std::mutex> lock(g_pending_lock);
  g_pending[slot].clear();
}

BOOL WINAPI OnConsoleEvent(DWORD) {
  std::lock_guard<std::mutex> lock(g_pending_lock);
  for (const std::wstring& path : g_pending) {
    if (!path.empty()) DeleteFileW(path.c_str());
  }
  return FALSE;  // the default handler then ends the program
}

// The name of a temporary file: it starts with "." and does not end in
// ".xml", so no list shows it.
std::wstring TempName() {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned long long tag = static_cast<unsigned long long>(now.QuadPart) ^
                           (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                           counter.fetch_add(1);
  wchar_t name[40];
  std::swprintf(name, 40, L".vorant-%012llx.tmp", tag & 0xFFFFFFFFFFFFull);
  return name;
}

// Why the existing entry at `target` must be left alone: a read-only file
// keeps its contents; a folder is never replaced; a link is replaced by
// the new file, never written through.
Error TargetRefusal(const std::wstring& target) {
  Error error;
  std::optional<FileInfo> info = InfoAt(target, false, error);
  if (!info) {
    return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND ? Error{}
                                                                                    : error;
  }
  if (info->kind == Kind::kFolder) return Error{kErrIsFolder};
  if (info->kind == Kind::kLink) return Error{};
  if (!info->writable) return Error{kErrAccess};
  return Error{};
}

bool SetDeleteOnClose(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO disposition;
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

Error WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return LastError();
    bytes.remove_prefix(written);
  }
  return Error{};
}

}  // namespace

std::string Error::Text() const {
  if (code == kErrIsFolder) return "en mapp, ingen fil";
  if (code == kErrInvalid) return "ingen vanlig fil";
  if (code == kErrSameFile) return "målfilen är källfilen själv";
  if (code == kErrChanged) return "filen ändrades medan den lästes";
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || !text) return "systemfel " + std::to_string(static_cast<unsigned>(code));
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
  std::string result = Narrow(text, n);
  LocalFree(text);
  return result;
}

// ---- File ------------------------------------------------------------

void File::Close() {
  if (handle_ != kNone) CloseHandle(AsHandle(handle_));
  handle_ = kNone;
}

std::size_t File::Read(char* buffer, std::size_t size, Error& error) const {
  DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (ReadFile(AsHandle(handle_), buffer, chunk, &got, nullptr)) return got;
  DWORD code = GetLastError();
  if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
  error = Error{static_cast<int>(code)};
  return 0;
}

std::optional<FileInfo> File::Info(Error& error) const {
  return HandleInfo(AsHandle(handle_), true, error);
}

// ---- Folder ----------------------------------------------------------

struct Folder::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;  // pins the folder and lists it
  std::wstring path;                     // its system path, for steps inside it
  // The listing: one buffer of entries at a time from the held handle.
  static constexpr DWORD kListBytes = 64 * 1024;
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

Folder Folder::Open(const std::string& path, Error& error) {
  std::wstring system_path = SystemPath(path);
  // No FILE_SHARE_DELETE: while this handle lives the folder cannot be
  // renamed or removed, by anyone.
  UniqueHandle h(CreateFileW(system_path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) {
    error = LastError();
    return Folder();
  }
  std::optional<FileInfo> info = HandleInfo(h.get(), true, error);
  if (!info) return Folder();
  if (info->kind != Kind::kFolder) {
    error = Error{kErrNotFolder};
    return Folder();
  }
  Folder folder;
  folder.impl_ = new (std::nothrow) Impl;
  if (!folder.impl_) {
    error = Error{kErrNoMemory};
    return Folder();
  }
  folder.impl_->handle = h.release();
  folder.impl_->path = std::move(system_path);
  return folder;
}

bool Folder::Next(Entry& entry, Error& error) {
  Impl& f = *impl_;
  if (!f.list) {
    f.list.reset(new (std::nothrow) LONGLONG[Impl::kListBytes / sizeof(LONGLONG)]);
    if (!f.list) {
      error = Error{kErrNoMemory};
      return false;
    }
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
        if (code != ERROR_NO_MORE_FILES) error = Error{static_cast<int>(code)};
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
    f.name = Narrow(info->FileName, length);
    entry.name = f.name;
    // For a reparse point the extended-attribute size holds its tag.
    entry.kind = KindOf(info->FileAttributes, info->EaSize);
    return true;
  }
}

File Folder::OpenEntry(std::string_view name, bool known_regular, Error& error) const {
  return OpenRegular(Child(impl_->path, name), known_regular ? Kind::kFile : Kind::kLink, error);
}

std::optional<FileInfo> Folder::EntryInfo(std::string_view name, Error& error) const {
  return InfoAt(Child(impl_->path, name), false, error);
}

// ---- Replacement -----------------------------------------------------

struct Replacement::Impl {
  std::wstring target;
  std::wstring temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  int slot = -1;
};

Replacement Folder::Replace(std::string_view target, Error& error) {
  std::wstring target_path = Child(impl_->path, target);
  if (Error refusal = TargetRefusal(target_path); !refusal.ok()) {
    error = refusal;
    return Replacement();
  }
  auto* r = new (std::nothrow) Replacement::Impl;
  if (!r) {
    error = Error{kErrNoMemory};
    return Replacement();
  }
  Replacement replacement(r);
  r->target = std::move(target_path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring temp = Child(impl_->path, "");
    temp += TempName();
    r->slot = ClaimSlot(temp);
    r->handle = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r->handle != INVALID_HANDLE_VALUE) {
      r->temp = std::move(temp);
      // Marked for deletion at once: should the program be ended in any
      // way before Commit, the system removes the file as it closes the
      // handle. Commit takes the mark back.
      SetDeleteOnClose(r->handle, true);
      return replacement;
    }
    Error e = LastError();
    ReleaseSlot(r->slot);
    r->slot = -1;
    if (e.code != ERROR_FILE_EXISTS && e.code != ERROR_ALREADY_EXISTS) {
      error = e;
      return Replacement();
    }
  }
  error = Error{ERROR_FILE_EXISTS};
  return Replacement();
}

void Replacement::Discard() {
  if (!impl_) return;
  if (impl_->handle != INVALID_HANDLE_VALUE) {
    SetDeleteOnClose(impl_->handle, true);
    CloseHandle(impl_->handle);
  }
  // Gone already when the mark held; removed here when it did not.
  if (!impl_->temp.empty()) DeleteFileW(impl_->temp.c_str());
  ReleaseSlot(impl_->slot);
  delete impl_;
  impl_ = nullptr;
}

Error Replacement::Write(std::string_view bytes) { return WriteAll(impl_->handle, bytes); }

Error Replacement::Commit(const FileInfo* source) {
  Impl& r = *impl_;
  if (!FlushFileBuffers(r.handle)) return LastError();
  // The target may have changed while the copy was written.
  if (Error refusal = TargetRefusal(r.target); !refusal.ok()) return refusal;
  if (source) {
    Error ignored;
    std::optional<FileInfo> target = InfoAt(r.target, true, ignored);
    if (target && target->SameFile(*source)) return Error{kErrSameFile};
  }
  if (!SetDeleteOnClose(r.handle, false)) return LastError();
  HANDLE h = r.handle;
  r.handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) return LastError();
  if (!MoveFileExW(r.temp.c_str(), r.target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  r.temp.clear();
  return Error{};
}

// ---- Paths and the rest ----------------------------------------------

File OpenForReading(const std::string& path, Error& error) {
  return OpenRegular(SystemPath(path), Kind::kLink, error);
}

std::optional<FileInfo> PathInfo(const std::string& path, Error& error) {
  return InfoAt(SystemPath(path), true, error);
}

std::optional<FileInfo> LinkInfo(const std::string& path, Error& error) {
  return InfoAt(SystemPath(path), false, error);
}

std::optional<std::string> ReadLink(const std::string& path) {
  UniqueHandle h(CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  // The reparse data of a symbolic link or a junction, as the system
  // lays it out (the headers for drivers alone declare it).
  struct Reparse {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset, substitute_length, print_offset, print_length;
  };
  std::unique_ptr<LONGLONG[]> buffer(new (std::nothrow) LONGLONG[16 * 1024 / sizeof(LONGLONG)]);
  if (!buffer) return std::nullopt;
  DWORD got = 0;
  if (!DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.get(), 16 * 1024, &got,
                       nullptr) ||
      got < sizeof(Reparse)) {
    return std::nullopt;
  }
  const auto* reparse = reinterpret_cast<const Reparse*>(buffer.get());
  // A symbolic link has a flags word before its names; a junction has not.
  std::size_t names = sizeof(Reparse);
  if (reparse->tag == IO_REPARSE_TAG_SYMLINK) {
    names += sizeof(ULONG);
  } else if (reparse->tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  std::size_t begin = names + reparse->print_offset;
  if (begin + reparse->print_length > got) return std::nullopt;
  return Narrow(
      reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(buffer.get()) + begin),
      reparse->print_length / sizeof(wchar_t));
}

void RemovePendingFilesOnTermination() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  // The wide command line: the ANSI one has already lost every character
  // outside the code page.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i], std::wcslen(wide[i])));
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
  std::wstring wide = Wide(text);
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

Error WriteStream(Stream stream, std::string_view bytes) {
  HANDLE h = StreamHandle(stream);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return Error{ERROR_INVALID_HANDLE};
  if (IsConsole(h)) return WriteConsoleText(h, stream, bytes);
  // To a file or a pipe: the bytes as they are, as on every system.
  return WriteAll(h, bytes);
}

bool IsTerminal(Stream stream) { return IsConsole(StreamHandle(stream)); }

}  // namespace os
