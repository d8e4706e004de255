// dialog::Sequence, the one sequence under both dialogs, driven through a
// view of the test's own: what each event does in each state, and on
// which thread the work runs.
#include "dialog/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/default_folder.h"
#include "dialog/behaviour.h"
#include "os/testing.h"
#include "os/thread.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"
#include "tests/support/generated_folder.h"
#ifndef _WIN32
#include "tests/support/slow_fs.h"
#endif

namespace {

using namespace std::chrono_literals;
using dialog::Message;
using dialog::MessageIcon;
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

// A share that has gone away: every call through it waits until the test
// lets it go.
class Gate {
 public:
  void Pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --waiting_;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `n` calls wait at the gate.
  void AwaitWaiting(int n) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [&] { return waiting_ >= n; }));
  }
  int Waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

// Settings whose existence test waits at a gate, as the Wine prefix's
// paths do when the profile names a folder on a share that has gone away.
class GoneSettings : public FakeSettings {
 public:
  mutable Gate gate;
  // The profile names E:\B, which is `folder` on this machine.
  void NameCompanyFolder(const std::string& folder) {
    company_paths["lumobok.ini"] = "E:\\B";
    existing.insert("E:\\B");
    native["E:\\B"] = folder;
  }
  bool PathExists(std::string_view path) const override {
    gate.Pass();
    return FakeSettings::PathExists(path);
  }
};

// The threads of every sequence of this test program, once those that
// earlier tests left have ended.
void AwaitNoThreads() {
  for (int i = 0; i < 1000 && os::DetachedInFlight() > 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(os::DetachedInFlight(), 0);
}

// A window as the sequence sees it: it records what it is told to show, in
// order, and takes the sequence's posts on the test's thread, which plays
// the window's thread.
class FakeView : public dialog::View {
 public:
  // What was shown, in order: "folder <path>", "busy", "idle", "rows <n>",
  // "message <text>", "chooser <start>", "end".
  std::vector<std::string> log;
  std::vector<eskd::FileRow> rows;
  std::vector<Message> messages;
  std::deque<std::optional<std::string>> choices;  // the chooser's answers
  std::optional<std::size_t> selected;
  std::string shown_prefix;  // the list shows names with this in front
  bool box_open = false;
  bool busy = false;
  int waits_without_input = 0;
  dialog::Sequence* sequence = nullptr;
  // Runs once when the window next waits without input, opens the chooser
  // or shows a message.
  std::function<void()> during_wait;
  std::function<void()> during_choice;
  std::function<void()> during_message;

  void Post() override {
    std::lock_guard lock(mutex_);
    ++posts_;
    posted_.notify_all();
  }
  // Takes one post and hands it to the sequence; false when none came
  // within `patience`.
  bool Pump(std::chrono::milliseconds patience = 10s) {
    {
      std::unique_lock lock(mutex_);
      if (!posted_.wait_for(lock, patience, [this] { return posts_ > 0; })) return false;
      --posts_;
    }
    sequence->Wake();
    return true;
  }
  // Takes posts until the list has its rows.
  void PumpUntilRead() {
    while (sequence->Reading()) ASSERT_TRUE(Pump());
  }
  int Posts() {
    std::lock_guard lock(mutex_);
    return posts_;
  }

  void ShowFolder(const std::string& folder) override { log.push_back("folder " + folder); }
  void SetBusy(bool b) override {
    if (b != busy) log.push_back(b ? "busy" : "idle");
    busy = b;
  }
  void SetRows(std::vector<eskd::FileRow> r) override {
    log.push_back("rows " + std::to_string(r.size()));
    rows = std::move(r);
    selected.reset();
  }
  std::optional<eskd::FileRow> SelectedRow(std::string& shown_name) override {
    if (!selected) return std::nullopt;
    shown_name = shown_prefix + rows[*selected].name;
    return rows[*selected];
  }
  void ShowMessage(const Message& message) override {
    log.push_back("message " + message.text);
    messages.push_back(message);
    if (during_message) std::exchange(during_message, nullptr)();
  }
  std::optional<std::string> ChooseFolder(const std::string& start) override {
    log.push_back("chooser " + start);
    std::optional<std::string> choice = choices.front();
    choices.pop_front();
    if (during_choice) std::exchange(during_choice, nullptr)();
    return choice;
  }
  bool BoxOpen() const override { return box_open; }
  void WaitWithoutInput(const std::function<bool()>& done) override {
    ++waits_without_input;
    if (during_wait) std::exchange(during_wait, nullptr)();
    while (!done()) ASSERT_TRUE(Pump());
  }
  void EndWindow() override { log.push_back("end"); }

  void Select(const std::string& name) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].name == name) selected = i;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  int posts_ = 0;
};

// A window with its sequence, started over `settings`.
struct Window {
  explicit Window(const config::SettingsSource& settings, dialog::Work work = {})
      : sequence(settings, view, std::move(work)) {
    view.sequence = &sequence;
  }
  // Started, with the rows of the start folder in the list.
  void Open() {
    sequence.Start();
    view.PumpUntilRead();
  }
  FakeView view;
  dialog::Sequence sequence;
};

// A window whose start folder lies on a share that has gone away: the
// start-folder lookup waits at `settings.gate` (unless the case opens it
// at once), and every read under a filter at `reads`; `listed` counts
// the reads. The window is the test's own, so that it can go while its
// threads still wait.
struct GoneShare {
  GoneShare(const std::string& share, bool lookup_blocks) : lookup_blocks(lookup_blocks) {
    if (!lookup_blocks) settings.gate.Open();
    settings.NameCompanyFolder(share);
  }
  dialog::Work ReadsAtTheGate() {
    dialog::Work work;
    work.list = [this](const std::string& in, const std::string& filter,
                       const eskd::CancelFlag& cancel) {
      ++listed;
      if (!filter.empty()) reads.Pass();
      return eskd::ListFolder(in, filter, nullptr, &cancel);
    };
    return work;
  }
  // Started, and either waiting in the lookup or with the rows shown.
  void Start(Window& window) {
    window.sequence.Start();
    if (lookup_blocks) {
      settings.gate.AwaitWaiting(1);
    } else {
      window.view.PumpUntilRead();
    }
  }
  // The share is back.
  void Return() {
    settings.gate.Open();
    reads.Open();
  }

  const bool lookup_blocks;
  GoneSettings settings;
  Gate reads;
  std::atomic<int> listed{0};
};

TEST(DialogSequence, StartsInTheDefaultFolder) {
  struct Case {
    const char* what;
    bool app_paths;                     // the App Paths entry leads to D:\Data
    std::string windows_ini;            // [Company] Path of lumobok.ini
    std::vector<std::string> existing;  // Windows paths that exist
    std::string folder;
  } cases[] = {
      {"no settings", false, "", {}, "native:C:\\"},
      {"App Paths only", true, "", {}, "native:D:\\Data\\eSKD"},
      {"both stages: the second wins", true, "E:\\B", {"E:\\B\\ESKD"}, "native:E:\\B\\ESKD"},
      {"profile only, bare folder", false, "E:\\B", {"E:\\B"}, "native:E:\\B"},
      {"profile names nothing that exists", true, "E:\\B", {}, "native:D:\\Data\\eSKD"},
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
    EXPECT_EQ(config::DefaultFolder(settings), c.folder);

    // The sequence lists that folder, and shows it with the rows.
    std::vector<std::string> listed;
    dialog::Work work;
    work.list = [&](const std::string& folder, const std::string&, const eskd::CancelFlag&) {
      listed.push_back(folder);
      return std::vector<eskd::FileRow>{};
    };
    Window window(settings, work);
    window.Open();
    EXPECT_EQ(listed, std::vector<std::string>{c.folder});
    EXPECT_EQ(window.sequence.Folder(), c.folder);
    EXPECT_EQ(window.view.log,
              (std::vector<std::string>{"busy", "folder " + c.folder, "idle", "rows 0"}));
  }
}

TEST(DialogSequence, OnAGoneShareTheWindowWaitsForNothingAndFillsFolderAndListOnce) {
  AwaitNoThreads();
  testing_fixture::TempDir share;
  share.Write("a.xml", Upload("3.0", "556677-8899"));
  share.Write("b.xml", Upload("6.0", "212000-1355"));
  GoneSettings settings;
  settings.company_paths["lumobok.ini"] = "E:\\B";
  settings.existing.insert("E:\\B\\ESKD");
  settings.native["E:\\B\\ESKD"] = share.path();
  const auto window_thread = std::this_thread::get_id();
  dialog::Work work;
  work.list = [&](const std::string& folder, const std::string& filter,
                  const eskd::CancelFlag& cancel) {
    EXPECT_NE(std::this_thread::get_id(), window_thread);
    return eskd::ListFolder(folder, filter, nullptr, &cancel);
  };
  Window window(settings, work);
  window.sequence.Start();
  // The start returned while the lookup waits on the share: the window
  // shows at once, with an empty folder field and a busy list.
  settings.gate.AwaitWaiting(1);
  EXPECT_EQ(window.view.log, std::vector<std::string>{"busy"});
  EXPECT_TRUE(window.sequence.Reading());
  EXPECT_EQ(window.sequence.Folder(), "");
  // It takes typing meanwhile; a press waits for the list.
  window.sequence.ChangeFilter("5");
  window.sequence.ChangeFilter("55");
  window.sequence.Adapt();
  EXPECT_FALSE(window.view.Pump(100ms));
  EXPECT_EQ(window.view.log, std::vector<std::string>{"busy"});

  // The share is back: one read, under the filter as it stands, and the
  // folder shown together with its rows.
  settings.gate.Open();
  window.view.PumpUntilRead();
  EXPECT_EQ(window.view.log, (std::vector<std::string>{"busy", "folder " + share.path(), "idle",
                                                       "rows 1", "message Ingen fil vald"}));
  EXPECT_EQ(Names(window.view.rows), std::vector<std::string>{"a.xml"});
}

TEST(DialogSequence, EveryFilterChangeRereadsWithTheTextInWindows1252) {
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
  window.Open();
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
    window.sequence.ChangeFilter(c.typed);
    EXPECT_TRUE(window.sequence.Reading());
    EXPECT_EQ(window.sequence.Filter(), c.bytes);
    window.view.PumpUntilRead();
    EXPECT_EQ(Names(window.view.rows), c.names);
  }
}

TEST(DialogSequence, AConfirmedFolderIsShownAndReadEvenWhenItIsTheSame) {
  testing_fixture::TempDir start, other;
  start.Write("a.xml", Upload("3.0", "556677-8899"));
  other.Write("b.xml", Upload("3.0", "556677-8899"));
  FakeSettings settings;
  settings.native_otherwise = start.path();
  Window window(settings);
  window.Open();
  struct Case {
    std::optional<std::string> chosen;  // nothing: cancelled
    std::string folder;
    std::vector<std::string> names;
    std::vector<std::string> log;
  } cases[] = {
      {start.path(),
       start.path(),
       {"a.xml"},
       {"chooser " + start.path(), "folder " + start.path(), "busy", "idle", "rows 1"}},
      {other.path(),
       other.path(),
       {"b.xml"},
       {"chooser " + start.path(), "folder " + other.path(), "busy", "idle", "rows 1"}},
      // Cancelled: nothing changes and nothing is read.
      {std::nullopt, other.path(), {"b.xml"}, {"chooser " + other.path()}},
  };
  for (const Case& c : cases) {
    window.view.log.clear();
    window.view.choices.push_back(c.chosen);
    window.sequence.Browse();
    window.view.PumpUntilRead();
    EXPECT_EQ(window.sequence.Folder(), c.folder);
    EXPECT_EQ(Names(window.view.rows), c.names);
    EXPECT_EQ(window.view.log, c.log);
  }
}

TEST(DialogSequence, EachAdaptOutcomeHasItsMessageIconAndRefreshOffTheWindowsThread) {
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
  const auto window_thread = std::this_thread::get_id();
  dialog::Work work;
  work.adapt = [&](const std::string& in, const eskd::FileRow& row) {
    EXPECT_NE(std::this_thread::get_id(), window_thread);
    return eskd::AdaptFile(in, row.name, row.status).outcome;
  };
  Window window(settings, work);
  window.Open();
  window.view.shown_prefix = ">";

  struct Case {
    std::string select;  // "" selects nothing
    std::string text;
    MessageIcon icon;
    bool refresh;
  } cases[] = {
      {"", "Ingen fil vald", MessageIcon::kNone, false},
      {"\xC3\x85re ok.xml", "Ingen åtgärd nödvändig för >\xC3\x85re ok.xml.", MessageIcon::kNone,
       false},
      {"changed.xml",
       "Fel på filen som ska anpassas.\nFilen har ändrats efter att den laddats till listan.",
       MessageIcon::kNone, true},
      {"blocked.xml", "Fel vid läsning/skrivning av fil.\nKontrollera att du har skrivrättigheter.",
       MessageIcon::kNone, false},
      {"fel.xml",
       "En anpassad kopia av filen >fel.xml har skapats.\nDen nya filen heter Anpassad_>fel.xml\n"
       "och kan laddas upp på Skatteverkets hemsida.",
       MessageIcon::kInformation, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    window.view.log.clear();
    window.view.messages.clear();
    window.view.selected.reset();
    if (!c.select.empty()) window.view.Select(c.select);
    const int waits = window.view.waits_without_input;
    window.sequence.Adapt();
    // The message names the file as the list shows it, not by its bytes.
    ASSERT_EQ(window.view.messages.size(), 1u);
    EXPECT_EQ(window.view.messages[0], (Message{c.text, c.icon}));
    // The copy was written while the window took no input, with the list
    // busy; the message comes after, then the read.
    if (!c.select.empty()) {
      EXPECT_EQ(window.view.waits_without_input, waits + 1);
      EXPECT_EQ(window.view.log[0], "busy");
      EXPECT_EQ(window.view.log[1], "idle");
    }
    EXPECT_EQ(window.view.log.back() == "busy", c.refresh);
    EXPECT_EQ(window.sequence.Reading(), c.refresh);
    window.view.PumpUntilRead();
  }
  // The copy is in place, and the list read again shows it as "OK".
  const auto copy =
      std::find_if(window.view.rows.begin(), window.view.rows.end(),
                   [](const eskd::FileRow& row) { return row.name == "Anpassad_fel.xml"; });
  ASSERT_NE(copy, window.view.rows.end());
  EXPECT_EQ(copy->status, "OK");
}

// Where the system gives no thread, the lookup, each read and the copy run
// on the window's thread, before the call that started them returns, and
// the window sees what it sees with threads: the same steps, in the same
// order, with the same copy written.
TEST(DialogSequence, WithNoThreadToSpareTheWorkRunsOnTheWindowsThreadWithTheSameSteps) {
  struct Case {
    const char* what;
    bool threads;
  } cases[] = {{"threads", true}, {"no thread", false}};
  // The system gives no thread for as long as it lives.
  struct NoThreads {
    NoThreads() { os::testing::RefuseThreads(true); }
    ~NoThreads() { os::testing::RefuseThreads(false); }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AwaitNoThreads();
    testing_fixture::TempDir folder;
    folder.Write("fel.xml", Upload("3.0", "556677-8899"));
    folder.Write("ok.xml", Upload("6.0", "556677-8899"));
    FakeSettings settings;
    settings.native_otherwise = folder.path();
    const auto window_thread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> ran;  // each piece of work, and where it ran
    const auto record = [&](const char* work) {
      std::lock_guard lock(mutex);
      ran.push_back(std::string(work) +
                    (std::this_thread::get_id() == window_thread ? " here" : " off"));
    };
    dialog::Work work;
    work.start_folder = [&](const config::SettingsSource& source) {
      record("lookup");
      return config::DefaultFolder(source);
    };
    work.list = [&](const std::string& in, const std::string& filter,
                    const eskd::CancelFlag& cancel) {
      record("read");
      return eskd::ListFolder(in, filter, nullptr, &cancel);
    };
    work.adapt = [&](const std::string& in, const eskd::FileRow& row) {
      record("copy");
      return eskd::AdaptFile(in, row.name, row.status).outcome;
    };
    {
      std::optional<NoThreads> refused;
      if (!c.threads) refused.emplace();
      Window window(settings, work);
      window.Open();
      window.view.Select("fel.xml");
      window.sequence.Adapt();
      window.view.PumpUntilRead();
      EXPECT_EQ(window.view.log,
                (std::vector<std::string>{
                    "busy", "folder " + folder.path(), "idle", "rows 2", "busy", "idle",
                    "message En anpassad kopia av filen fel.xml har skapats.\n"
                    "Den nya filen heter Anpassad_fel.xml\n"
                    "och kan laddas upp på Skatteverkets hemsida.",
                    "busy", "idle", "rows 3"}));
      EXPECT_TRUE(window.sequence.Close());
    }
    const std::string where = c.threads ? " off" : " here";
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"lookup" + where, "read" + where, "copy" + where,
                                             "read" + where}));
    EXPECT_TRUE(folder.Exists("Anpassad_fel.xml"));
  }
}

TEST(DialogSequence, TypingOnAGoneShareKeepsOneReadThreadAndShowsOnlyTheLastText) {
  AwaitNoThreads();
  testing_fixture::TempDir folder;
  folder.Write("a.xml", Upload("3.0", "556677-8899"));
  folder.Write("b.xml", Upload("6.0", "212000-1355"));
  FakeSettings settings;
  settings.native_otherwise = folder.path();
  Gate gate;
  std::mutex mutex;
  std::vector<std::string> filters;  // of the reads started
  bool gone = false;
  dialog::Work work;
  work.list = [&](const std::string& in, const std::string& filter,
                  const eskd::CancelFlag& cancel) {
    bool wait;
    {
      std::lock_guard lock(mutex);
      filters.push_back(filter);
      wait = gone;
    }
    if (wait) gate.Pass();
    return eskd::ListFolder(in, filter, nullptr, &cancel);
  };
  Window window(settings, work);
  window.Open();
  // The start's lookup and read count themselves out just after their ends
  // are handed over.
  AwaitNoThreads();
  gone = true;
  // Eleven characters typed while the share is away: the first read blocks,
  // and each later one replaces the one that waits for it.
  const std::string typed = "212000-1355";
  for (std::size_t i = 1; i <= typed.size(); ++i) {
    window.sequence.ChangeFilter(typed.substr(0, i));
    if (i == 1) gate.AwaitWaiting(1);
    EXPECT_TRUE(window.sequence.Reading());
    EXPECT_LE(os::DetachedInFlight(), 1);
  }
  // Nothing ended meanwhile: the window has nothing to take.
  EXPECT_FALSE(window.view.Pump(100ms));
  gate.Open();
  window.view.PumpUntilRead();
  EXPECT_EQ(Names(window.view.rows), std::vector<std::string>{"b.xml"});
  // The start, the blocked read, and one for the text as it stood.
  EXPECT_EQ(filters, (std::vector<std::string>{"", "2", typed}));
  AwaitNoThreads();
}

#ifndef _WIN32
// On a share that has gone away for real (the slow file system, whose calls
// the kernel does not give up), a newer filter and closing each tell the
// read blocked there to stop, and no second read thread starts while the
// share keeps its call.
TEST(DialogSequence, TheReadANewerFilterOrClosingReplacesIsCancelledAndNoSecondThreadStarts) {
  AwaitNoThreads();
  testing_fixture::SlowFolder share(0us);
  if (!share.fs()) GTEST_SKIP() << share.why_not();
  std::ofstream(share.path() + "/a.xml", std::ios::binary) << Upload("3.0", "556677-8899");
  std::ofstream(share.path() + "/b.xml", std::ios::binary) << Upload("6.0", "212000-1355");
  FakeSettings settings;
  settings.native_otherwise = share.view();
  struct Case {
    const char* what;
    bool close;  // else a newer filter
  } cases[] = {{"a newer filter", false}, {"closing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mutex mutex;
    // The filter and the cancel of each read started. A read's cancel
    // lives as long as its thread runs.
    std::vector<std::string> filters;
    std::vector<const eskd::CancelFlag*> cancels;
    auto reads = [&] {
      std::lock_guard lock(mutex);
      return filters.size();
    };
    dialog::Work work;
    work.list = [&](const std::string& in, const std::string& filter,
                    const eskd::CancelFlag& cancel) {
      {
        std::lock_guard lock(mutex);
        filters.push_back(filter);
        cancels.push_back(&cancel);
      }
      return eskd::ListFolder(in, filter, nullptr, &cancel);
    };
    {
      Window window(settings, work);
      window.Open();
      EXPECT_EQ(Names(window.view.rows), (std::vector<std::string>{"a.xml", "b.xml"}));
      AwaitNoThreads();

      share.fs()->Gone(true);
      window.sequence.ChangeFilter("5");
      for (int i = 0; i < 1000 && share.fs()->waiting() == 0; ++i)
        std::this_thread::sleep_for(10ms);
      ASSERT_EQ(share.fs()->waiting(), 1);
      ASSERT_EQ(reads(), 2u);
      EXPECT_FALSE(cancels[1]->cancelled());

      if (c.close) {
        EXPECT_TRUE(window.sequence.Close());
      } else {
        window.sequence.ChangeFilter("55");
        window.sequence.ChangeFilter("556");
      }
      // Told at once, while its thread still waits on the share.
      EXPECT_TRUE(cancels[1]->cancelled());
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(reads(), 2u);
      EXPECT_EQ(os::DetachedInFlight(), 1);
      EXPECT_EQ(share.fs()->waiting(), 1);

      share.fs()->Gone(false);
      if (!c.close) {
        // The newest request, once the cancelled read has returned.
        window.view.PumpUntilRead();
        EXPECT_EQ(Names(window.view.rows), std::vector<std::string>{"a.xml"});
        EXPECT_EQ(filters, (std::vector<std::string>{"", "5", "556"}));
      }
      AwaitNoThreads();
    }
    if (c.close) {
      EXPECT_EQ(reads(), 2u);  // nothing read after closing
    }
  }
}
#endif

TEST(DialogSequence, ThePressThatWaitedForAReadOpensItsBoxAndThoseBehindItAreDropped) {
  testing_fixture::TempDir folder, other;
  folder.Write("a.xml", Upload("3.0", "556677-8899"));
  other.Write("b.xml", Upload("3.0", "556677-8899"));
  FakeSettings settings;
  settings.native_otherwise = folder.path();
  const std::string no_file = "message Ingen fil vald";
  // With one thread, the presses queued while the list was read; the first
  // then acted on the new rows and opened its box or the chooser, and the
  // rest reached that box, where they did nothing.
  struct Case {
    const char* what;
    std::string presses;                            // A: adapt, B: browse, in order
    std::deque<std::optional<std::string>> chosen;  // the chooser's answers
    std::vector<std::string> log;                   // from the rows on
  } cases[] = {
      {"adapt three times: one box", "AAA", {}, {"idle", "rows 1", no_file}},
      {"adapt, then browse", "AB", {}, {"idle", "rows 1", no_file}},
      {"browse, cancelled, then adapt",
       "BA",
       {std::nullopt},
       {"idle", "rows 1", "chooser " + folder.path()}},
      // The adapt behind a chosen folder does not wait for its read either.
      {"browse, chosen, then adapt",
       "BA",
       {other.path()},
       {"idle", "rows 1", "chooser " + folder.path(), "folder " + other.path(), "busy", "idle",
        "rows 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window(settings);
    window.Open();
    window.view.Select("a.xml");
    window.view.choices = c.chosen;
    window.sequence.ChangeFilter("5");
    for (char press : c.presses) {
      if (press == 'A') window.sequence.Adapt();
      if (press == 'B') window.sequence.Browse();
    }
    // Nothing acts before the rows are in.
    EXPECT_EQ(window.view.log.back(), "busy");
    window.view.log.clear();
    window.view.PumpUntilRead();
    EXPECT_EQ(window.view.log, c.log);
    EXPECT_TRUE(window.view.choices.empty());
  }

  // The window's own box (About, help) open when the rows come in: the
  // presses wait for it, then the first acts and opens its box.
  Window window(settings);
  window.Open();
  window.view.box_open = true;
  window.sequence.ChangeFilter("55");
  window.sequence.Adapt();
  window.sequence.Adapt();
  window.view.PumpUntilRead();
  EXPECT_EQ(window.view.log.back(), "rows 1");
  window.view.box_open = false;
  window.sequence.ReplayPresses();
  EXPECT_EQ(window.view.messages.size(), 1u);
  EXPECT_EQ(window.view.log.back(), no_file);
}

TEST(DialogSequence, ClosingOnAGoneShareWaitsForNoReadAndWritesNothing) {
  AwaitNoThreads();
  testing_fixture::TempDir share;
  share.Write("a.xml", Upload("3.0", "556677-8899"));
  struct Case {
    const char* what;
    bool lookup_blocks;  // else the read does
  } cases[] = {{"start folder lookup", true}, {"read by typing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GoneShare gone(share.path(), c.lookup_blocks);
    {
      Window window(gone.settings, gone.ReadsAtTheGate());
      gone.Start(window);
      if (!c.lookup_blocks) {
        AwaitNoThreads();
        window.sequence.ChangeFilter("5");
        gone.reads.AwaitWaiting(1);
      }
      window.sequence.Adapt();  // waits for the read, then is dropped
      const auto before = std::chrono::steady_clock::now();
      EXPECT_TRUE(window.sequence.Close());
      EXPECT_FALSE(window.sequence.Reading());
      EXPECT_FALSE(window.view.busy);
      EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
      EXPECT_EQ(os::DetachedInFlight(), 1);
    }  // the sequence goes while its thread still waits
    gone.Return();
    AwaitNoThreads();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(share.path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST(DialogSequence, OnceClosedNothingLateIsReadShownOrWritten) {
  AwaitNoThreads();
  testing_fixture::TempDir share, other;
  share.Write("fel.xml", Upload("3.0", "556677-8899"));
  other.Write("b.xml", Upload("6.0", "212000-1355"));
  // Wherever the window closes, what comes after (typing, presses, a box
  // closing, the ends of the lookup and the reads it left running) reads,
  // shows and writes nothing more.
  struct Case {
    const char* what;
    bool lookup_blocks;
    // Brings the window to where it closes, and closes it there.
    std::function<void(dialog::Sequence&, FakeView&, Gate& reads,
                       const std::function<void()>& close)>
        reach;
    int files;  // in the share afterwards
  } cases[] = {
      {"looking up the start folder", true,
       [](dialog::Sequence&, FakeView&, Gate&, const std::function<void()>& close) { close(); }, 1},
      {"reading", false,
       [](dialog::Sequence& sequence, FakeView&, Gate& reads, const std::function<void()>& close) {
         sequence.ChangeFilter("5");
         reads.AwaitWaiting(1);
         close();
       },
       1},
      {"a read waiting for the cancelled one", false,
       [](dialog::Sequence& sequence, FakeView&, Gate& reads, const std::function<void()>& close) {
         sequence.ChangeFilter("5");
         reads.AwaitWaiting(1);
         sequence.ChangeFilter("55");
         close();
       },
       1},
      {"rows shown", false,
       [](dialog::Sequence&, FakeView&, Gate&, const std::function<void()>& close) { close(); }, 1},
      {"the chooser open, then a folder chosen", false,
       [&](dialog::Sequence& sequence, FakeView& view, Gate&, const std::function<void()>& close) {
         view.choices.push_back(other.path());
         view.during_choice = close;
         sequence.Browse();
       },
       1},
      {"the message of a copy that changed the folder", false,
       [](dialog::Sequence& sequence, FakeView& view, Gate&, const std::function<void()>& close) {
         view.Select("fel.xml");
         view.during_message = close;
         sequence.Adapt();
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GoneShare gone(share.path(), c.lookup_blocks);
    Window window(gone.settings, gone.ReadsAtTheGate());
    gone.Start(window);
    std::vector<std::string> log;  // as it stood when the window closed
    int listed_at_close = -1;
    c.reach(window.sequence, window.view, gone.reads, [&] {
      EXPECT_TRUE(window.sequence.Close());
      EXPECT_FALSE(window.sequence.Reading());
      EXPECT_FALSE(window.view.busy);
      log = window.view.log;
      listed_at_close = gone.listed;
    });
    ASSERT_NE(listed_at_close, -1);

    window.sequence.ChangeFilter("2");
    window.sequence.Browse();
    window.sequence.Adapt();
    window.sequence.ReplayPresses();
    gone.Return();
    AwaitNoThreads();
    EXPECT_FALSE(window.view.Pump(100ms));  // no post after closing
    window.sequence.Wake();                 // the ends, taken all the same
    EXPECT_EQ(window.view.log, log);
    EXPECT_EQ(gone.listed, listed_at_close);
    EXPECT_FALSE(window.sequence.Reading());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(share.path()),
                            std::filesystem::directory_iterator()),
              c.files);
    if (c.files == 2) std::filesystem::remove(share.path() + "/Anpassad_fel.xml");
  }
}

TEST(DialogSequence, ClosingDuringAnAdaptationEndsTheWindowOnceTheCopyIsDone) {
  testing_fixture::TempDir folder;
  folder.Write("fel.xml", Upload("3.0", "556677-8899"));
  FakeSettings settings;
  settings.native_otherwise = folder.path();
  Gate gate;
  dialog::Work work;
  work.adapt = [&](const std::string& in, const eskd::FileRow& row) {
    gate.Pass();
    return eskd::AdaptFile(in, row.name, row.status).outcome;
  };
  Window window(settings, work);
  window.Open();
  window.view.Select("fel.xml");
  window.view.log.clear();
  // The window's close arrives while the copy is being written (say from
  // the task bar, as keys and clicks wait): the window goes once the copy
  // is in place, which is then neither reported nor read.
  window.view.during_wait = [&] {
    EXPECT_FALSE(window.sequence.Close());
    gate.Open();
  };
  window.sequence.Adapt();
  EXPECT_EQ(window.view.log, (std::vector<std::string>{"busy", "idle", "end"}));
  EXPECT_FALSE(window.sequence.Reading());
  EXPECT_EQ(folder.Read("Anpassad_fel.xml").empty(), false);
  EXPECT_FALSE(window.view.Pump(100ms));
}

}  // namespace
