#include "dialog/behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"
#include "tests/support/generated_folder.h"

namespace {

using dialog::Message;
using dialog::MessageIcon;
using dialog::Reaction;
using testing_fixture::FakeSettings;

// An upload of the wanted period.
std::string Upload(std::string_view version, std::string_view orgnr) {
  return testing_fixture::EskdFile(version, orgnr, "201412");
}

std::vector<std::string> Names(const std::vector<eskd::FileRow>& rows) {
  std::vector<std::string> names;
  for (const eskd::FileRow& row : rows) names.push_back(row.name);
  return names;
}

const Reaction kShowAndRefresh{.show_folder = true, .refresh = true};
const Reaction kRefresh{.refresh = true};

// The window's thread, as far as the reads see it: the news that a read
// ended arrives as a message, which WaitForRows takes in turn.
class Window {
  // First: the reads' threads post until the behaviour has waited for them.
  std::mutex mutex_;
  std::condition_variable posted_;
  int messages_ = 0;
  int ended_ = 0;

 public:
  explicit Window(const config::SettingsSource& settings)
      : behaviour(settings, [this] { Post(); }) {}

  // Takes messages until the last read started has given its rows.
  std::vector<eskd::FileRow> WaitForRows() {
    for (;;) {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return messages_ > 0; });
      --messages_;
      lock.unlock();
      if (auto rows = behaviour.ReadEnded()) return *rows;
    }
  }

  // Starts a read and waits for its rows: what a refresh with one thread did.
  std::vector<eskd::FileRow> Read() {
    behaviour.StartRead();
    return WaitForRows();
  }

  // How many times a read ended so far.
  int Ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }

  dialog::Behaviour behaviour;

 private:
  void Post() {
    std::lock_guard lock(mutex_);
    ++messages_;
    ++ended_;
    posted_.notify_one();
  }
};

TEST(DialogBehaviour, StartFolderIsTheDriveRootUnlessAStageFindsOne) {
  struct Case {
    const char* what;
    bool app_paths;                     // the App Paths entry leads to D:\Data
    std::string windows_ini;            // [Company] Path of lumobok.ini
    std::vector<std::string> existing;  // Windows paths that exist
    std::string before_window, after_init;
  } cases[] = {
      {"no settings", false, "", {}, "native:C:\\", "native:C:\\"},
      {"App Paths only", true, "", {}, "native:D:\\Data\\eSKD", "native:D:\\Data\\eSKD"},
      {"both stages: the second wins",
       true,
       "E:\\B",
       {"E:\\B\\ESKD"},
       "native:D:\\Data\\eSKD",
       "native:E:\\B\\ESKD"},
      {"profile only, bare folder", false, "E:\\B", {"E:\\B"}, "native:C:\\", "native:E:\\B"},
      {"profile names nothing that exists",
       true,
       "E:\\B",
       {},
       "native:D:\\Data\\eSKD",
       "native:D:\\Data\\eSKD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSettings settings;
    if (c.app_paths) {
      settings.bok_ini = "D:\\Prog\\";
      settings.company_paths["D:\\Prog\\LumoBok.ini"] = "D:\\Data";
    }
    if (!c.windows_ini.empty()) settings.company_paths["lumobok.ini"] = c.windows_ini;
    settings.existing.insert(c.existing.begin(), c.existing.end());

    Window window(settings);
    dialog::Behaviour& behaviour = window.behaviour;
    EXPECT_EQ(behaviour.Folder(), c.before_window);
    // The Windows folder's profile files wait for the window.
    EXPECT_EQ(
        std::count(settings.profiles_read.begin(), settings.profiles_read.end(), "lumobok.ini"), 0);
    EXPECT_EQ(behaviour.InitDialog(), kShowAndRefresh);
    EXPECT_EQ(behaviour.Folder(), c.after_init);
  }
}

TEST(DialogBehaviour, EveryFilterChangeRereadsWithTheTextInWindows1252) {
  testing_fixture::TempDir folder;
  folder.Write("a.xml", Upload("3.0", "556677-8899"));
  folder.Write("b.xml", Upload("6.0", "212000-1355"));
  folder.Write("e.xml", Upload("3.0",
                               "\xE9"
                               "12-3456"));  // é in Windows-1252
  folder.Write("euro.xml", Upload("3.0",
                                  "\x80"
                                  "5-1234"));  // € in Windows-1252
  FakeSettings settings;
  settings.native_otherwise = folder.path();
  Window window(settings);
  dialog::Behaviour& behaviour = window.behaviour;
  behaviour.InitDialog();
  struct Case {
    std::string typed;  // UTF-8
    std::optional<std::string> bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"", "", {"a.xml", "b.xml", "e.xml", "euro.xml"}},
      {"556", "556", {"a.xml"}},
      {" 21 ", " 21 ", {"b.xml"}},  // blanks around the digits do not count
      {"\xC3\xA9", "\xE9", {"e.xml"}},
      {"\xE2\x82\xAC"
       "5",
       "\x80"
       "5",
       {"euro.xml"}},
      {"5\xC4\x80", std::nullopt, {}},  // Ā has no byte in Windows-1252
      {"\xF0\x9F\x98\x80", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(behaviour.ChangeFilter(c.typed), kRefresh);
    EXPECT_EQ(behaviour.Filter(), c.bytes);
    EXPECT_EQ(Names(window.Read()), c.names);
  }
}

TEST(DialogBehaviour, ConfirmedFolderIsShownAndReadEvenWhenItIsTheSame) {
  testing_fixture::TempDir start, other;
  start.Write("a.xml", Upload("3.0", "556677-8899"));
  other.Write("b.xml", Upload("3.0", "556677-8899"));
  FakeSettings settings;
  settings.native_otherwise = start.path();
  Window window(settings);
  dialog::Behaviour& behaviour = window.behaviour;
  behaviour.InitDialog();
  struct Case {
    std::string chosen;
    std::vector<std::string> names;
  } cases[] = {{start.path(), {"a.xml"}}, {other.path(), {"b.xml"}}};
  for (const Case& c : cases) {
    EXPECT_EQ(behaviour.FolderChosen(c.chosen), kShowAndRefresh);
    EXPECT_EQ(behaviour.Folder(), c.chosen);
    EXPECT_EQ(Names(window.Read()), c.names);
  }
}

TEST(DialogBehaviour, EachAdaptOutcomeHasItsMessageIconAndRefresh) {
  testing_fixture::TempDir folder;
  folder.Write("fel.xml", Upload("3.0", "556677-8899"));
  folder.Write("\xC3\x85re ok.xml", Upload("6.0", "556677-8899"));
  // Listed as "FEL", yet the copy's own header test fails on the second
  // line, which already names 6.0: the file changed after it was listed.
  std::string changed = Upload("3.0", "556677-8899");
  changed.replace(changed.find("Version 3.0"), 11, "Version 6.0");
  folder.Write("changed.xml", changed);
  // A folder where the copy should go: the copy cannot be put in place.
  folder.Write("blocked.xml", Upload("3.0", "556677-8899"));
  folder.MakeDir("Anpassad_blocked.xml");
  FakeSettings settings;
  settings.native_otherwise = folder.path();
  Window window(settings);
  dialog::Behaviour& behaviour = window.behaviour;
  behaviour.InitDialog();
  const std::vector<eskd::FileRow> rows = window.Read();

  struct Case {
    std::string select;  // "" selects nothing
    std::string text;
    MessageIcon icon;
    bool refresh;
  } cases[] = {
      {"", "Ingen fil vald", MessageIcon::kNone, false},
      {"\xC3\x85re ok.xml", "Ingen åtgärd nödvändig för [\xC3\x85re ok.xml].", MessageIcon::kNone,
       false},
      {"changed.xml",
       "Fel på filen som ska anpassas.\nFilen har ändrats efter att den laddats till listan.",
       MessageIcon::kNone, true},
      {"blocked.xml", "Fel vid läsning/skrivning av fil.\nKontrollera att du har skrivrättigheter.",
       MessageIcon::kNone, false},
      {"fel.xml",
       "En anpassad kopia av filen [fel.xml] har skapats.\nDen nya filen heter Anpassad_[fel.xml]\n"
       "och kan laddas upp på Skatteverkets hemsida.",
       MessageIcon::kInformation, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    const eskd::FileRow* selected = nullptr;
    for (const eskd::FileRow& row : rows) {
      if (row.name == c.select) selected = &row;
    }
    ASSERT_EQ(selected == nullptr, c.select.empty());
    // The message names the file as the list shows it, not by its bytes.
    const Reaction reaction = behaviour.Adapt(selected, "[" + c.select + "]");
    EXPECT_EQ(reaction.message, (Message{c.text, c.icon}));
    EXPECT_EQ(reaction.refresh, c.refresh);
    EXPECT_FALSE(reaction.show_folder);
  }
  // The copy is in place, and the list read again shows it as "OK".
  const std::vector<eskd::FileRow> after = window.Read();
  const auto copy = std::find_if(after.begin(), after.end(), [](const eskd::FileRow& row) {
    return row.name == "Anpassad_fel.xml";
  });
  ASSERT_NE(copy, after.end());
  EXPECT_EQ(copy->status, "OK");
}

TEST(DialogBehaviour, OnlyTheLastReadStartedIsShownAndItsRowsAreThoseOfOneThread) {
  testing_fixture::TempDir folder;
  folder.Write("a.xml", Upload("3.0", "556677-8899"));
  folder.Write("b.xml", Upload("6.0", "212000-1355"));
  folder.Write("c.xml", Upload("3.0", "556000-0000"));
  FakeSettings settings;
  settings.native_otherwise = folder.path();
  Window window(settings);
  dialog::Behaviour& behaviour = window.behaviour;
  behaviour.InitDialog();
  // Typed faster than any read ends: every change starts a read at once.
  for (const char* typed : {"5", "55", "556", "5566", "2"}) {
    behaviour.ChangeFilter(typed);
    behaviour.StartRead();
    EXPECT_TRUE(behaviour.Reading());
  }
  EXPECT_EQ(Names(window.WaitForRows()), std::vector<std::string>{"b.xml"});
  EXPECT_FALSE(behaviour.Reading());
  // The cancelled reads end too, and give nothing; the rows came once.
  while (window.Ended() < 5) std::this_thread::yield();
  EXPECT_EQ(behaviour.ReadEnded(), std::nullopt);

  // Many files, read several at a time: the same rows in the same order
  // as the listing gives them.
  const std::string many = bench_fixture::CachedFolder(1000, 7);
  behaviour.FolderChosen(many);
  behaviour.ChangeFilter("");
  EXPECT_EQ(window.Read(), eskd::ListFolder(many, ""));
}

TEST(DialogBehaviour, ACancelledReadShowsNothingAndEndsWithTheDialog) {
  const std::string many = bench_fixture::CachedFolder(2000, 7);
  FakeSettings settings;
  settings.native_otherwise = many;
  {
    Window window(settings);
    window.behaviour.InitDialog();
    window.behaviour.StartRead();
    window.behaviour.Close();
    EXPECT_FALSE(window.behaviour.Reading());
    while (window.Ended() < 1) std::this_thread::yield();
    EXPECT_EQ(window.behaviour.ReadEnded(), std::nullopt);
  }
  // Closed in the middle of a read: the dialog's end waits for nothing
  // but the files in flight, and nothing runs on after it.
  Window window(settings);
  window.behaviour.InitDialog();
  window.behaviour.StartRead();
}

TEST(DialogBehaviour, PressesDuringAReadActAfterItsRowsInTheOrderPressed) {
  testing_fixture::TempDir folder;
  folder.Write("a.xml", Upload("3.0", "556677-8899"));
  FakeSettings settings;
  settings.native_otherwise = folder.path();
  Window window(settings);
  dialog::Behaviour& behaviour = window.behaviour;
  behaviour.InitDialog();
  using dialog::Press;

  // No read in progress: a press acts at once.
  EXPECT_EQ(behaviour.NextPress(), std::nullopt);
  EXPECT_TRUE(behaviour.ActNow(Press::kAdapt));

  behaviour.StartRead();
  EXPECT_FALSE(behaviour.ActNow(Press::kAdapt));
  EXPECT_FALSE(behaviour.ActNow(Press::kBrowse));
  EXPECT_EQ(behaviour.NextPress(), std::nullopt);  // the rows are not in yet
  window.WaitForRows();
  // A press that comes before the waiting ones have acted waits behind them.
  EXPECT_FALSE(behaviour.ActNow(Press::kAdapt));
  EXPECT_EQ(behaviour.NextPress(), Press::kAdapt);
  // That adaptation read the list again: the others wait for that read.
  behaviour.StartRead();
  EXPECT_EQ(behaviour.NextPress(), std::nullopt);
  window.WaitForRows();
  EXPECT_EQ(behaviour.NextPress(), Press::kBrowse);
  EXPECT_EQ(behaviour.NextPress(), Press::kAdapt);
  EXPECT_EQ(behaviour.NextPress(), std::nullopt);

  // Closed during a read: what waited is dropped, and nothing more is read.
  behaviour.StartRead();
  EXPECT_FALSE(behaviour.ActNow(Press::kAdapt));
  behaviour.Close();
  EXPECT_FALSE(behaviour.Reading());
  EXPECT_EQ(behaviour.NextPress(), std::nullopt);
  EXPECT_TRUE(behaviour.ActNow(Press::kBrowse));
}

}  // namespace
