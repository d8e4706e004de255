// The profile (.ini) reader over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/profile.h"
#include "fuzz/check.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::pair<std::string_view, std::string_view> lookups[] = {
      {"Company", "Path"}, {"company", "PATH"}, {"", ""}, {"a]", "b="}};
  for (auto [section, key] : lookups) {
    std::string value = config::ProfileStringFromText(text, section, key);
    Check(value.size() <= config::kProfileTextMax);
    Check(value.find('\0') == std::string::npos);
    Check(value.find('\n') == std::string::npos && value.find('\r') == std::string::npos);
  }
  return 0;
}
