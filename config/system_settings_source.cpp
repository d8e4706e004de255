#include "config/settings_source.h"

#include <memory>

#ifdef _WIN32
#include "config/windows_settings_source.h"
#endif

namespace config {

std::unique_ptr<SettingsSource> MakeSystemSettingsSource() {
#ifdef _WIN32
  return std::make_unique<WindowsSettingsSource>();
#else
  // The accounting program is a Windows program: here it runs under Wine.
  return MakeWinePrefixSource();
#endif
}

}  // namespace config
