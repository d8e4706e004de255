// Windows paths, as the profile files give them (Windows-1252), mapped by
// the Wine-prefix settings source into a small fake prefix, the way the
// default-folder lookup maps them. Whatever the text, the native path of
// drive C stays below the drive's folder, and only the one profile there
// is ever read.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "config/wine_paths.h"
#include "config/wine_prefix_source.h"
#include "fuzz/check.h"
#include "text/windows1252.h"

using fuzz::Check;

namespace {

constexpr std::string_view kProfileValue = "C:\\Data\\Firma\\ESKD";

std::string g_prefix;
std::string g_drive_c;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/vorant-fuzz-prefix-XXXXXX";
  g_prefix = ::mkdtemp(tmpl);
  fs::create_directories(g_prefix + "/drive_c/Data/Firma/ESKD");
  fs::create_directories(g_prefix + "/drive_c/windows");
  fs::create_directories(g_prefix + "/drive_d");
  fs::create_directories(g_prefix + "/dosdevices");
  fs::create_directory_symlink("../drive_c", g_prefix + "/dosdevices/c:");
  fs::create_directory_symlink(g_prefix + "/drive_d", g_prefix + "/dosdevices/d:");
  std::ofstream(g_prefix + "/drive_c/windows/LumoBok.ini")
      << "[Company]\r\nPath=" << kProfileValue << "\r\n";
  g_drive_c = config::DriveFolder(g_prefix, 'c');
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_prefix, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view cp1252(reinterpret_cast<const char*>(data), size);
  const config::WinePrefixSource source(g_prefix, "/home/fuzz");

  // What the source parses: the text as UTF-8.
  const std::optional<config::WindowsPath> parsed =
      config::ParseWindowsPath(text::Cp1252ToUtf8(cp1252));
  if (parsed) {
    for (const std::string& c : parsed->components) {
      Check(!c.empty() && c != "." && c != "..");
      Check(c.find('\\') == std::string::npos && c.find('/') == std::string::npos);
    }
  }

  const std::string native = source.NativePath(cp1252);
  if (!parsed) {
    Check(native == text::Cp1252ToUtf8(cp1252));  // shown as it is, mapped nowhere
  } else if (parsed->drive == 'c') {
    Check(native.compare(0, g_drive_c.size(), g_drive_c) == 0);
    Check(native.size() == g_drive_c.size() || native[g_drive_c.size()] == '/');
    Check(native.find("/../") == std::string::npos);
  }

  if (source.PathExists(cp1252)) Check(parsed.has_value());

  const std::string value = source.ProfileString(cp1252, "Company", "Path");
  Check(value.empty() || value == kProfileValue);
  return 0;
}
