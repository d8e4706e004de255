#include "config/windows_settings_source.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

#include "config/profile.h"
#include "config/registry_hive.h"
#include "text/windows1252.h"

namespace config {

namespace {

// Windows refuses paths of this many characters or more.
constexpr std::size_t kPathLimit = 260;

// The texts of the lookup are Windows-1252; the W functions take UTF-16.
std::wstring Wide(std::string_view cp1252) { return text::Utf8ToWide(text::Cp1252ToUtf8(cp1252)); }

std::string Cp1252(std::wstring_view utf16) { return text::Utf8ToCp1252(text::WideToUtf8(utf16)); }

// A string value in one view of the registry.
struct StringValue {
  bool found = false;  // a string value of that name is there
  bool small = false;  // short enough that its text may fit the buffer
  std::wstring text;
};

StringValue ReadStringValue(const std::wstring& key, const std::wstring& name, REGSAM view) {
  StringValue value;
  HKEY handle;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &handle) !=
      ERROR_SUCCESS) {
    return value;
  }
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size);
  // Nothing is expanded: an expandable string is text as it stands.
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value.found = true;
    // A character takes at most two UTF-16 units and at least one byte as
    // ANSI text: a value of more than twice as many units as the buffer
    // has bytes cannot fit, and is not read at all.
    value.small = size / sizeof(wchar_t) <= 2 * (kRegistryValueMax + 1);
    if (value.small) {
      std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
      DWORD got = size;
      if (RegQueryValueExW(handle, name.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &got) == ERROR_SUCCESS) {
        data.resize(got / sizeof(wchar_t));
        // The data of a string value usually carries its terminator.
        if (!data.empty() && data.back() == L'\0') data.pop_back();
        value.text = std::move(data);
      } else {
        value.found = false;
      }
    }
  }
  RegCloseKey(handle);
  return value;
}

}  // namespace

std::optional<std::string> WindowsSettingsSource::RegistryValue(std::string_view key,
                                                                std::string_view name) const {
  const std::wstring wide_key = Wide(key);
  const std::wstring wide_name = Wide(name);
  StringValue value = ReadStringValue(wide_key, wide_name, KEY_WOW64_32KEY);
  if (!value.found) value = ReadStringValue(wide_key, wide_name, KEY_WOW64_64KEY);
  if (!value.found || !value.small) return std::nullopt;
  // As a program reading the value as ANSI text gets it: the text and its
  // terminator must fit the buffer; the text ends at its first NUL.
  std::string ansi = Cp1252({value.text.data(), value.text.size()});
  if (ansi.size() + 1 > kRegistryValueMax) return std::nullopt;
  return ansi.substr(0, ansi.find('\0'));
}

std::string WindowsSettingsSource::ProfileString(std::string_view file, std::string_view section,
                                                 std::string_view key) const {
  if (file.empty() || file.size() >= kPathLimit) return "";
  wchar_t text[kProfileTextMax + 1];
  DWORD n = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), L"", text,
                                     kProfileTextMax + 1, Wide(file).c_str());
  return Cp1252({text, n});
}

bool WindowsSettingsSource::PathExists(std::string_view windows_path) const {
  if (windows_path.empty() || windows_path.size() >= kPathLimit) return false;
  return GetFileAttributesW(Wide(windows_path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string WindowsSettingsSource::NativePath(std::string_view windows_path) const {
  return text::Cp1252ToUtf8(windows_path);
}

}  // namespace config
