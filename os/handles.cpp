// Owning and moving the handles, what a folder's entry must be to be read,
// and the texts of errors: the same on every system, whatever each
// system's handles hold.
#include <utility>

#include "os/cancel.h"
#include "os/os.h"
#include "os/system.h"
#include "os/temporary_files_on_signal.h"

namespace os {

// The program's own meanings are told here; every other code is the
// system's, told in the system's words.
std::string Error::Text() const {
  switch (code) {
    case kErrIsFolder: return "en mapp, ingen fil";
    case kErrInvalid: return "ingen vanlig fil";
    case kErrSameFile: return "målfilen är källfilen själv";
    case kErrNamesUsedUp: return "inget ledigt namn för en tillfällig fil i mappen";
    case kErrStreamName:
      return "namnet innehåller \":\", som Windows läser som en dataström i en fil";
    case kErrDriveRelative:
      return "enhetsbokstaven följs inte av \"\\\", så sökvägen beror på enhetens aktuella mapp";
    case kErrDeviceName: return "namnet är ett enhetsnamn i Windows, som CON, NUL, COM1 eller LPT1";
    case kErrOtherName:
      return "systemet har filen under ett namn som skiljer sig i versaler och gemener";
  }
  return system::ErrorText(code);
}

File::~File() { Close(); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kNone;
    path_ = std::move(other.path_);
  }
  return *this;
}

Folder::Folder(Folder&& other) noexcept : impl_(other.impl_), path_(std::move(other.path_)) {
  other.impl_ = nullptr;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Folder old(std::move(*this));
    impl_ = other.impl_;
    other.impl_ = nullptr;
    path_ = std::move(other.path_);
  }
  return *this;
}

std::string Folder::PathOf(std::string_view name) const { return JoinPath(path_, name); }

Result<File> Folder::OpenForReading(std::string_view name, Kind kind) const {
  if (!CancelledHere({}).ok()) return Error{kErrCancelled, PathOf(name)};
  if (kind == Kind::kFolder || kind == Kind::kOther) {
    return Error{kind == Kind::kFolder ? kErrIsFolder : kErrInvalid, PathOf(name)};
  }
  return system::OpenEntry(*impl_, name, kind == Kind::kFile, PathOf(name));
}

Result<FileInfo> Folder::EntryInfo(std::string_view name) const {
  FileInfo info;
  if (Error e = system::EntryInfo(*impl_, name, false, info); !e.ok()) {
    return Error{e.code, PathOf(name)};
  }
  return info;
}

Replacement::~Replacement() { Discard(); }

Replacement::Replacement(Replacement&& other) noexcept : impl_(other.impl_) {
  other.impl_ = nullptr;
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    Discard();
    impl_ = other.impl_;
    other.impl_ = nullptr;
  }
  return *this;
}

Error WriteStream(Stream stream, std::string_view bytes) {
  pending::PrepareForWriting();
  return system::WriteStream(stream, bytes);
}

}  // namespace os
