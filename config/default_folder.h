#pragma once

#include <string>
#include <string_view>

#include "config/settings_source.h"

namespace config {

// Where the folder dialog starts when the settings name no usable folder.
inline constexpr std::string_view kInitialFolder = "C:\\";

// The eSKD folder named by the accounting program's registry entry (Windows path text), or "".
std::string GetAppPathsFolder(const SettingsSource& settings);
// The eSKD folder named by the accounting program's profile files (Windows path text), or "".
std::string GetWindowsIniFolder(const SettingsSource& settings);
// The whole decision (start folder, stage 1, stage 2), mapped to the native path.
std::string DefaultFolder(const SettingsSource& settings);

}  // namespace config
