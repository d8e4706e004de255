// The dialog on a folder of 10,000 files, offscreen: a refresh end to end
// with the rows in the list and painted, and one typed character from its
// key event to the list holding the new rows, each against the core
// listing of the same folder and filter. And one key from its event to the
// filter field painted with it while a read of a slow folder runs (a file
// server 2 ms away, 1,000 files), against the same on an empty folder.
// And a fresh dialog from show() to its window painted, with its start
// folder on a share that has gone away (the lookup's calls never return
// while it is measured), against the same with the start on an empty folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/ratios.h"
#include "bench/settings.h"
#include "config/settings_source.h"
#include "config/wine_prefix_source.h"
#include "dialog/sequence.h"
#include "eskd/listing.h"
#include "os/thread.h"
#include "qt/folder_dialog.h"
#include "qt/main_dialog.h"
#include "qt/message_boxes.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fixture.h"
#include "tests/support/generated_folder.h"
#include "tests/support/slow_fs.h"

namespace {

constexpr int kRepetitions = 10;
constexpr std::size_t kFiles = 10000;

testing_fixture::FakeSettings StartingIn(const std::string& folder) {
  testing_fixture::FakeSettings settings;
  settings.native_otherwise = folder;
  return settings;
}

class NoMessages : public qt::MessageBoxes {
 public:
  void show(QWidget*, const QString&, const QString&, qt::MessageIcon) override {}
};

class FixedChooser : public qt::FolderChooser {
 public:
  std::optional<std::string> folder;
  std::optional<std::string> chooseFolder(const qt::FolderRequest&) override { return folder; }
};

// Lets the window take its messages until the read in progress has put
// its rows into the list.
void WaitForRows(const qt::MainDialog& dlg) {
  while (dlg.reading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One application and one dialog, shown offscreen and pointed at the
// generated folder through its own browse command.
struct Dialog {
  std::string start;
  std::string folder;
  // Every Windows path lies in the one empty folder: the dialog starts there.
  testing_fixture::FakeSettings settings;
  NoMessages messages;
  FixedChooser chooser;
  qt::MainDialog dlg;

  Dialog()
      : start(bench_fixture::CachedFolder(0, bench_settings::Seed())),
        folder(bench_fixture::CachedFolder(kFiles, bench_settings::Seed())),
        settings(StartingIn(start)),
        dlg(settings, messages, chooser) {
    dlg.show();
    WaitForRows(dlg);
    chooser.folder = folder;
    dlg.browse();
    WaitForRows(dlg);
    if (dlg.folder() != folder) throw std::runtime_error("the dialog did not take the folder");
  }
};

// A dialog that starts in `folder` and has read it.
struct EchoDialog {
  testing_fixture::FakeSettings settings;
  NoMessages messages;
  FixedChooser chooser;
  qt::MainDialog dlg;

  explicit EchoDialog(const std::string& folder)
      : settings(StartingIn(folder)), dlg(settings, messages, chooser) {
    dlg.show();
    WaitForRows(dlg);
    dlg.orgNrField()->setFocus();
  }
};

// 1,000 uploads seen through a file system 2 ms away.
struct SlowEchoFolder {
  testing_fixture::SlowFolder slow{std::chrono::milliseconds(2)};
  std::unique_ptr<EchoDialog> dialog;

  SlowEchoFolder() {
    if (!slow.fs()) return;
    for (int i = 0; i < 1000; ++i) {
      std::ofstream(slow.path() + "/moms_" + std::to_string(i) + ".xml", std::ios::binary)
          << testing_fixture::EskdFile(i % 2 ? "3.0" : "6.0", i % 3 ? "556677-8899" : "212000-1355",
                                       "201412");
    }
    dialog = std::make_unique<EchoDialog>(slow.view());
  }
};

// Unmounted and removed before the program ends.
std::unique_ptr<SlowEchoFolder> g_slow;

Dialog& TheDialog() {
  static Dialog* d = new Dialog;  // lives as long as the application
  return *d;
}

void Key(QWidget* target, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

void CoreListing(benchmark::State& state, const char* filter) {
  const std::string& folder = TheDialog().folder;
  for (auto _ : state) benchmark::DoNotOptimize(eskd::ListFolder(folder, filter).size());
}

void RefreshList(benchmark::State& state) {
  Dialog& d = TheDialog();
  d.dlg.orgNrField()->clear();
  QApplication::processEvents();
  for (auto _ : state) {
    // The filter's text again: the folder is read again under it.
    d.dlg.filterChanged();
    WaitForRows(d.dlg);
    QApplication::processEvents();  // the rows laid out and painted
  }
  state.counters["rows"] = static_cast<double>(d.dlg.fileList()->rows().size());
}

void TypedCharacter(benchmark::State& state) {
  Dialog& d = TheDialog();
  QLineEdit* field = d.dlg.orgNrField();
  field->setFocus();
  field->clear();
  QApplication::processEvents();
  std::size_t rows = 0;
  for (auto _ : state) {
    Key(field, Qt::Key_5, QStringLiteral("5"));
    WaitForRows(d.dlg);
    rows = d.dlg.fileList()->rows().size();
    state.PauseTiming();
    Key(field, Qt::Key_Backspace, QString());
    WaitForRows(d.dlg);
    state.ResumeTiming();
  }
  if (field->text() != QString()) state.SkipWithError("the filter field did not take the key");
  state.counters["rows"] = static_cast<double>(rows);
}

// From the key event to the field painted with the character; the read
// it starts runs on.
void KeystrokeEcho(benchmark::State& state, EchoDialog* d) {
  if (!d) {
    state.SkipWithError("the slow file system cannot be mounted here");
    return;
  }
  QLineEdit* field = d->dlg.orgNrField();
  field->clear();
  QApplication::processEvents();
  bool reading = true;
  for (auto _ : state) {
    Key(field, Qt::Key_5, QStringLiteral("5"));
    QApplication::processEvents();  // the field painted
    state.PauseTiming();
    reading = reading && d->dlg.reading();
    Key(field, Qt::Key_Backspace, QString());
    QApplication::processEvents();
    state.ResumeTiming();
  }
  if (field->text() != QString()) state.SkipWithError("the filter field did not take the key");
  state.counters["reading"] = reading ? 1 : 0;
}

// A Wine prefix whose Windows folder's profile names E:\B, with drive E:
// on a share that has gone away: the start folder's lookup waits on it.
struct GoneShareStart {
  testing_fixture::SlowFolder share{std::chrono::microseconds(0)};
  testing_fixture::TempDir prefix, home;
  std::unique_ptr<config::WinePrefixSource> settings;

  GoneShareStart() {
    if (!share.fs()) return;
    prefix.MakeDir("drive_c/windows");
    prefix.MakeDir("dosdevices");
    if (::symlink("../drive_c", prefix.Path("dosdevices/c:").c_str()) != 0 ||
        ::symlink(share.view().c_str(), prefix.Path("dosdevices/e:").c_str()) != 0) {
      return;
    }
    prefix.Write("system.reg", "WINE REGISTRY Version 2\n");
    prefix.Write("drive_c/windows/lumobok.ini", "[Company]\r\nPath=E:\\B\r\n");
    share.fs()->Gone(true);
    settings = std::make_unique<config::WinePrefixSource>(prefix.path(), home.path());
  }
  // The share answers again: the lookups end before it is unmounted.
  ~GoneShareStart() {
    if (share.fs()) share.fs()->Gone(false);
    while (os::DetachedInFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};
std::unique_ptr<GoneShareStart> g_gone;

// From show() to the window painted, for a fresh dialog that starts over
// `settings`; it is closed after each measurement.
void StartShown(benchmark::State& state, const config::SettingsSource* settings) {
  if (!settings) {
    state.SkipWithError("the slow file system cannot be mounted here");
    return;
  }
  NoMessages messages;
  FixedChooser chooser;
  bool empty_field = true;
  for (auto _ : state) {
    qt::MainDialog dlg(*settings, messages, chooser);
    dlg.show();
    QApplication::processEvents();  // shown and painted
    state.PauseTiming();
    empty_field = empty_field && (dlg.folderField()->text().isEmpty() || !dlg.reading());
    dlg.reject();
    state.ResumeTiming();
  }
  if (!empty_field) state.SkipWithError("the folder field was filled before the list");
}

void Register() {
  auto add = [](const char* name, auto fn) {
    bench_ratios::WithMin(benchmark::RegisterBenchmark(name, fn))
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
  };
  add("Dialog/core-listing", [](benchmark::State& s) { CoreListing(s, ""); });
  add("Dialog/core-listing-filter5", [](benchmark::State& s) { CoreListing(s, "5"); });
  add("Dialog/RefreshList", RefreshList);
  add("Dialog/typed-character", TypedCharacter);
  add("Dialog/keystroke-echo-slow-folder", [](benchmark::State& s) {
    if (!g_slow) g_slow = std::make_unique<SlowEchoFolder>();
    KeystrokeEcho(s, g_slow->dialog.get());
  });
  add("Dialog/keystroke-echo-empty-folder", [](benchmark::State& s) {
    static EchoDialog* empty =
        new EchoDialog(bench_fixture::CachedFolder(0, bench_settings::Seed()));
    KeystrokeEcho(s, empty);
  });
  // Each measurement leaves one lookup waiting on the share until the end:
  // a few measurements only.
  auto add_start = [](const char* name, auto fn) {
    bench_ratios::WithMin(benchmark::RegisterBenchmark(name, fn))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
  };
  add_start("Dialog/start-shown-gone-share", [](benchmark::State& s) {
    if (!g_gone) g_gone = std::make_unique<GoneShareStart>();
    StartShown(s, g_gone->settings.get());
  });
  add_start("Dialog/start-shown-empty-folder", [](benchmark::State& s) {
    static const testing_fixture::FakeSettings* empty = new testing_fixture::FakeSettings(
        StartingIn(bench_fixture::CachedFolder(0, bench_settings::Seed())));
    StartShown(s, empty);
  });
  bench_ratios::Compare("start shown, gone share vs empty folder", "Dialog/start-shown-gone-share",
                        "Dialog/start-shown-empty-folder", 1.5);
  bench_ratios::Compare("RefreshList vs core listing, 10000 files", "Dialog/RefreshList",
                        "Dialog/core-listing", 1.2);
  bench_ratios::Compare("typed \"5\" vs core listing under \"5\"", "Dialog/typed-character",
                        "Dialog/core-listing-filter5", 1.3);
  bench_ratios::Compare("typed \"5\" vs core listing, empty filter", "Dialog/typed-character",
                        "Dialog/core-listing", 1.3);
  bench_ratios::Compare("keystroke to echo while a read runs, slow vs empty folder",
                        "Dialog/keystroke-echo-slow-folder", "Dialog/keystroke-echo-empty-folder",
                        1.5);
  bench_ratios::Compare("keystroke to echo while a read runs, slow vs empty folder (cpu)",
                        "Dialog/keystroke-echo-slow-folder", "Dialog/keystroke-echo-empty-folder",
                        1.5, bench_ratios::kCpuTime);
  bench_ratios::Compare("RefreshList vs core listing (cpu)", "Dialog/RefreshList",
                        "Dialog/core-listing", 1.2, bench_ratios::kCpuTime);
  bench_ratios::Compare("typed \"5\" vs core listing under \"5\" (cpu)", "Dialog/typed-character",
                        "Dialog/core-listing-filter5", 1.3, bench_ratios::kCpuTime);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int qt_argc = 1;
  static char name[] = "dialog_bench";
  static char* qt_argv[] = {name, nullptr};
  new QApplication(qt_argc, qt_argv);  // never destroyed: the dialog outlives main
  Register();
  const int code = bench_ratios::Main(argc, argv);
  g_slow.reset();
  g_gone.reset();
  return code;
}
