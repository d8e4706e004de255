// Windows paths mapped into a small fake prefix. Whatever the text, the
// native path stays below the drive's folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/wine_paths.h"
#include "fuzz/check.h"

using fuzz::Check;

namespace {

std::string g_prefix;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/vorant-fuzz-prefix-XXXXXX";
  g_prefix = ::mkdtemp(tmpl);
  fs::create_directories(g_prefix + "/drive_c/Data/Firma/ESKD");
  fs::create_directories(g_prefix + "/drive_c/windows");
  fs::create_directories(g_prefix + "/dosdevices");
  fs::create_directory_symlink("../drive_c", g_prefix + "/dosdevices/c:");
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_prefix, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<config::WindowsPath> parsed = config::ParseWindowsPath(text);
  if (parsed) {
    for (const std::string& c : parsed->components) {
      Check(!c.empty() && c != "." && c != "..");
      Check(c.find('\\') == std::string::npos && c.find('/') == std::string::npos);
    }
  }
  std::optional<std::string> native = config::MapWindowsPath(g_prefix, text);
  Check(native.has_value() == parsed.has_value());
  if (native && parsed->drive == 'c') {
    const std::string drive = config::DriveFolder(g_prefix, 'c');
    Check(native->compare(0, drive.size(), drive) == 0);
    Check(native->find("/../") == std::string::npos);
  }
  return 0;
}
