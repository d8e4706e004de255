// Settings held in tables, for tests and benchmarks of everything that
// reads the accounting program's settings.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_source.h"

namespace testing_fixture {

class FakeSettings : public config::SettingsSource {
 public:
  // The accounting program's App Paths value (its folder), when it has one.
  std::optional<std::string> bok_ini;
  // Profile file as asked for -> the value of [Company] Path in it.
  std::map<std::string, std::string> company_paths;
  // Windows paths that exist.
  std::set<std::string> existing;
  // Where Windows paths lie natively; any other path lies at
  // `native_otherwise`, or at "native:<path>" when that is empty.
  std::map<std::string, std::string> native;
  std::string native_otherwise;
  // The profile files read, in order.
  mutable std::vector<std::string> profiles_read;

  std::optional<std::string> RegistryValue(std::string_view key,
                                           std::string_view name) const override {
    if (key != "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe" ||
        name != "BokIni") {
      return std::nullopt;
    }
    return bok_ini;
  }
  std::string ProfileString(std::string_view file, std::string_view section,
                            std::string_view key) const override {
    profiles_read.emplace_back(file);
    if (section != "Company" || key != "Path") return "";
    auto it = company_paths.find(std::string(file));
    return it == company_paths.end() ? "" : it->second;
  }
  bool PathExists(std::string_view path) const override {
    return existing.count(std::string(path)) > 0;
  }
  std::string NativePath(std::string_view path) const override {
    auto it = native.find(std::string(path));
    if (it != native.end()) return it->second;
    return native_otherwise.empty() ? "native:" + std::string(path) : native_otherwise;
  }
};

}  // namespace testing_fixture
