// Owning and moving the handles, and what a folder's entry must be to be
// read: the same on every system, whatever each system's handles hold.
#include <utility>

#include "os/os.h"

namespace os {

File::~File() { Close(); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

Folder::Folder(Folder&& other) noexcept : impl_(other.impl_) { other.impl_ = nullptr; }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Folder old(std::move(*this));
    impl_ = other.impl_;
    other.impl_ = nullptr;
  }
  return *this;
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

File Folder::OpenForReading(std::string_view name, Kind kind, Error& error) const {
  if (kind == Kind::kFolder) {
    error = Error{kErrIsFolder};
    return File();
  }
  if (kind == Kind::kOther) {
    error = Error{kErrInvalid};
    return File();
  }
  return OpenEntry(name, kind == Kind::kFile, error);
}

}  // namespace os
