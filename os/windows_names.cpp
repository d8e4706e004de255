#include "os/windows_names.h"

#include "os/os.h"

namespace os {

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Whether `base`, a name without extension, names a device: CON, PRN,
// AUX, NUL, and COM or LPT with a digit 1 to 9 or a superscript ¹ ² ³
// (which Windows counts as digits too).
bool IsDeviceName(std::string_view base) {
  if (base.size() == 3) {
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
      if (SameLetters(base, device)) return true;
    }
    return false;
  }
  if (base.size() < 4 ||
      !(SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT"))) {
    return false;
  }
  std::string_view digit = base.substr(3);
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

Error WindowsNameRefusal(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return Error{kErrStreamName};
  // The name up to its first dot, without the spaces the system drops:
  // "nul.xml", "NUL .xml" and "nul." are all the device.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return IsDeviceName(base) ? Error{kErrDeviceName} : Error{};
}

Error WindowsPathRefusal(std::string_view path) {
  const std::string_view whole = path;
  auto refused = [whole](int code) { return Error{code, std::string(whole)}; };
  if (path.size() >= 4 && IsSlash(path[0]) && IsSlash(path[1]) &&
      (path[2] == '?' || path[2] == '.') && IsSlash(path[3])) {
    if (path[2] == '.') return refused(kErrDeviceName);
    path.remove_prefix(4);
    if (path.size() >= 4 && SameLetters(path.substr(0, 3), "UNC") && IsSlash(path[3])) {
      path.remove_prefix(4);
    } else if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
      path.remove_prefix(2);
    }
  } else if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
    if (path.size() == 2 || !IsSlash(path[2])) return refused(kErrDriveRelative);
    path.remove_prefix(2);
  }
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !IsSlash(path[end])) ++end;
    if (Error refusal = WindowsNameRefusal(path.substr(0, end)); !refusal.ok()) {
      return refused(refusal.code);
    }
    path.remove_prefix(end < path.size() ? end + 1 : end);
  }
  return Error{};
}

}  // namespace os
