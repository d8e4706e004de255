// The decision which folder the dialog starts in, over settings held in
// memory.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/default_folder.h"
#include "tests/support/fake_settings.h"

namespace {

using TableSource = testing_fixture::FakeSettings;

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
       "C:\\Prog\\",
       {{"C:\\Prog\\LumoBok.ini", "D:\\Data\\Firma"}},
       {},
       "D:\\Data\\Firma\\eSKD",
       "",
       "D:\\Data\\Firma\\eSKD"},
      {"stage 2 with ESKD, no stage 1",
       std::nullopt,
       {{"lumobok.ini", "D:\\F"}},
       {"D:\\F\\ESKD", "D:\\F"},
       "",
       "D:\\F\\ESKD",
       "D:\\F\\ESKD"},
      {"stage 2 with ESKD over stage 1",
       "C:\\Prog\\",
       {{"C:\\Prog\\LumoBok.ini", "D:\\R"}, {"lumobok.ini", "D:\\F"}},
       {"D:\\F\\ESKD"},
       "D:\\R\\eSKD",
       "D:\\F\\ESKD",
       "D:\\F\\ESKD"},
      {"stage 2 bare folder, no stage 1",
       std::nullopt,
       {{"lumobok.ini", "D:\\F"}},
       {"D:\\F"},
       "",
       "D:\\F",
       "D:\\F"},
      {"stage 2 bare folder over stage 1",
       "C:\\Prog\\",
       {{"C:\\Prog\\LumoBok.ini", "D:\\R"}, {"lumobok.ini", "D:\\F"}},
       {"D:\\F"},
       "D:\\R\\eSKD",
       "D:\\F",
       "D:\\F"},
      {"stage 2 folder missing, no stage 1",
       std::nullopt,
       {{"lumobok.ini", "D:\\F"}},
       {},
       "",
       "",
       "C:\\"},
      {"stage 2 folder missing, stage 1 stays",
       "C:\\Prog\\",
       {{"C:\\Prog\\LumoBok.ini", "D:\\R"}, {"lumobok.ini", "D:\\F"}},
       {},
       "D:\\R\\eSKD",
       "",
       "D:\\R\\eSKD"},
      {"lumofor.ini when lumobok.ini has no Path",
       std::nullopt,
       {{"lumofor.ini", "E:\\G"}},
       {"E:\\G\\ESKD"},
       "",
       "E:\\G\\ESKD",
       "E:\\G\\ESKD"},
      {"lumofor.ini unread when lumobok.ini names a missing folder",
       std::nullopt,
       {{"lumobok.ini", "D:\\Gone"}, {"lumofor.ini", "E:\\G"}},
       {"E:\\G\\ESKD", "E:\\G"},
       "",
       "",
       "C:\\"},
      {"registry value without final backslash",
       "C:\\Prog",
       {{"C:\\Prog\\LumoBok.ini", "D:\\R"}},
       {},
       "",
       "",
       "C:\\"},
      {"registry value naming the file glued on",
       "C:\\Prog",
       {{"C:\\ProgLumoBok.ini", "D:\\R"}},
       {},
       "D:\\R\\eSKD",
       "",
       "D:\\R\\eSKD"},
      {"empty registry value", "", {{"LumoBok.ini", "D:\\R"}}, {}, "", "", "C:\\"},
      {"Path ending in a backslash, stage 1",
       "C:\\Prog\\",
       {{"C:\\Prog\\LumoBok.ini", "D:\\R\\"}},
       {},
       "D:\\R\\\\eSKD",
       "",
       "D:\\R\\\\eSKD"},
      {"Path ending in a backslash, stage 2 tests that exact text",
       std::nullopt,
       {{"lumobok.ini", "D:\\F\\"}},
       {"D:\\F\\\\ESKD"},
       "",
       "D:\\F\\\\ESKD",
       "D:\\F\\\\ESKD"},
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
