// The system.reg reader over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/registry_hive.h"
#include "fuzz/check.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view hive(reinterpret_cast<const char*>(data), size);
  const std::string_view keys[] = {
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe",
      "Software\\A",
      "",
  };
  for (std::string_view key : keys) {
    for (std::string_view name : {"BokIni", "", "a"}) {
      std::optional<std::string> value = config::RegistryValueFromHive(hive, key, name);
      if (value) {
        Check(value->size() < config::kRegistryValueMax);
        Check(value->find('\0') == std::string::npos);
      }
    }
  }
  return 0;
}
