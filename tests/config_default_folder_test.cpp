// The decision which folder the dialog starts in, over settings held in
// memory.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/default_folder.h"

namespace {

// Settings as plain tables; remembers which profile files were read.
class TableSource : public config::SettingsSource {
 public:
  std::optional<std::string> bok_ini;                 // the App Paths value
  std::map<std::string, std::string> company_paths;   // profile file -> [Company] Path
  std::set<std::string> existing;                     // Windows paths that exist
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
    return "native:" + std::string(path);
  }
};

TEST(DefaultFolder, FollowsTheDecisionTable) {
  struct Case {
    const char* what;
    std::optional<std::string> bok_ini;
    std::map<std::string, std::string> paths;
    std::set<std::string> existing;
    std::string stage1, stage2, final_folder;
  } cases[] = {
      {"no settings at all", std::nullopt, {}, {}, "", "", "C:\\"},
      {"stage 1 only, its folder missing",
       "C:\\Prog\\", {{"C:\\Prog\\LumoBok.ini", "D:\\Data\\Firma"}}, {},
       "D:\\Data\\Firma\\eSKD", "", "D:\\Data\\Firma\\eSKD"},
      {"stage 2 with ESKD, no stage 1",
       std::nullopt, {{"lumobok.ini", "D:\\F"}}, {"D:\\F\\ESKD", "D:\\F"},
       "", "D:\\F\\ESKD", "D:\\F\\ESKD"},
      {"stage 2 with ESKD over stage 1",
       "C:\\Prog\\", {{"C:\\Prog\\LumoBok.ini", "D:\\R"}, {"lumobok.ini", "D:\\F"}}, {"D:\\F\\ESKD"},
       "D:\\R\\eSKD", "D:\\F\\ESKD", "D:\\F\\ESKD"},
      {"stage 2 bare folder, no stage 1",
       std::nullopt, {{"lumobok.ini", "D:\\F"}}, {"D:\\F"}, "", "D:\\F", "D:\\F"},
      {"stage 2 bare folder over stage 1",
       "C:\\Prog\\", {{"C:\\Prog\\LumoBok.ini", "D:\\R"}, {"lumobok.ini", "D:\\F"}}, {"D:\\F"},
       "D:\\R\\eSKD", "D:\\F", "D:\\F"},
      {"stage 2 folder missing, no stage 1",
       std::nullopt, {{"lumobok.ini", "D:\\F"}}, {}, "", "", "C:\\"},
      {"stage 2 folder missing, stage 1 stays",
       "C:\\Prog\\", {{"C:\\Prog\\LumoBok.ini", "D:\\R"}, {"lumobok.ini", "D:\\F"}}, {},
       "D:\\R\\eSKD", "", "D:\\R\\eSKD"},
      {"lumofor.ini when lumobok.ini has no Path",
       std::nullopt, {{"lumofor.ini", "E:\\G"}}, {"E:\\G\\ESKD"}, "", "E:\\G\\ESKD", "E:\\G\\ESKD"},
      {"lumofor.ini unread when lumobok.ini names a missing folder",
       std::nullopt, {{"lumobok.ini", "D:\\Gone"}, {"lumofor.ini", "E:\\G"}}, {"E:\\G\\ESKD", "E:\\G"},
       "", "", "C:\\"},
      {"registry value without final backslash",
       "C:\\Prog", {{"C:\\Prog\\LumoBok.ini", "D:\\R"}}, {}, "", "", "C:\\"},
      {"registry value naming the file glued on",
       "C:\\Prog", {{"C:\\ProgLumoBok.ini", "D:\\R"}}, {}, "D:\\R\\eSKD", "", "D:\\R\\eSKD"},
      {"empty registry value", "", {{"LumoBok.ini", "D:\\R"}}, {}, "", "", "C:\\"},
      {"Path ending in a backslash, stage 1",
       "C:\\Prog\\", {{"C:\\Prog\\LumoBok.ini", "D:\\R\\"}}, {}, "D:\\R\\\\eSKD", "", "D:\\R\\\\eSKD"},
      {"Path ending in a backslash, stage 2 tests that exact text",
       std::nullopt, {{"lumobok.ini", "D:\\F\\"}}, {"D:\\F\\\\ESKD"},
       "", "D:\\F\\\\ESKD", "D:\\F\\\\ESKD"},
  };
  for (const Case& c : cases) {
    TableSource s;
    s.bok_ini = c.bok_ini;
    s.company_paths = c.paths;
    s.existing = c.existing;
    EXPECT_EQ(config::GetAppPathsFolder(s), c.stage1) << c.what;
    EXPECT_EQ(config::GetWindowsIniFolder(s), c.stage2) << c.what;
    EXPECT_EQ(config::DefaultFolder(s), "native:" + c.final_folder) << c.what;
  }
}

TEST(DefaultFolder, ReadsProfilesInOrderAndOnlyAsFarAsNeeded) {
  TableSource s;
  s.bok_ini = "C:\\Prog\\";
  config::GetWindowsIniFolder(s);
  config::GetAppPathsFolder(s);
  EXPECT_EQ(s.profiles_read,
            (std::vector<std::string>{"lumobok.ini", "lumofor.ini", "C:\\Prog\\LumoBok.ini"}));

  s.profiles_read.clear();
  s.company_paths["lumobok.ini"] = "D:\\Gone";
  config::GetWindowsIniFolder(s);
  EXPECT_EQ(s.profiles_read, std::vector<std::string>{"lumobok.ini"});
}

}  // namespace
