// The dialog on a folder of 10,000 files, offscreen: a refresh end to end
// with the rows in the list and painted, and one typed character from its
// key event to the list holding the new rows, each against the core
// listing of the same folder and filter. And one key from its event to the
// filter field painted with it while a read of a slow folder runs (a file
// server 2 ms away, 1,000 files), against the same on an empty folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/ratios.h"
#include "bench/settings.h"
#include "config/settings_source.h"
#include "eskd/listing.h"
#include "qt/dir_dialog.h"
#include "qt/message_boxes.h"
#include "qt/vorant_dlg.h"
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
  void Show(QWidget*, const QString&, const QString&, qt::MessageIcon) override {}
};

class FixedChooser : public qt::FolderChooser {
 public:
  std::optional<QString> folder;
  std::optional<QString> ChooseFolder(const qt::FolderRequest&) override { return folder; }
};

// One application and one dialog, shown offscreen and pointed at the
// generated folder through its own browse command.
struct Dialog {
  std::string start;
  std::string folder;
  // Every Windows path lies in the one empty folder: the dialog starts there.
  testing_fixture::FakeSettings settings;
  NoMessages messages;
  FixedChooser chooser;
  qt::CVORANTDlg dlg;

  Dialog()
      : start(bench_fixture::CachedFolder(0, bench_settings::Seed())),
        folder(bench_fixture::CachedFolder(kFiles, bench_settings::Seed())),
        settings(StartingIn(start)),
        dlg(settings, messages, chooser) {
    dlg.show();
    QApplication::processEvents();
    chooser.folder = QString::fromStdString(folder);
    dlg.OnBrowse();
    QApplication::processEvents();
    if (dlg.Folder() != folder) throw std::runtime_error("the dialog did not take the folder");
  }
};

// Lets the window take its messages until the read in progress has put
// its rows into the list.
void WaitForRows(const qt::CVORANTDlg& dlg) {
  while (dlg.Reading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A dialog that starts in `folder` and has read it.
struct EchoDialog {
  testing_fixture::FakeSettings settings;
  NoMessages messages;
  FixedChooser chooser;
  qt::CVORANTDlg dlg;

  explicit EchoDialog(const std::string& folder)
      : settings(StartingIn(folder)), dlg(settings, messages, chooser) {
    dlg.show();
    WaitForRows(dlg);
    dlg.OrgNrField()->setFocus();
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
  d.dlg.OrgNrField()->clear();
  QApplication::processEvents();
  for (auto _ : state) {
    d.dlg.RefreshList();
    WaitForRows(d.dlg);
    QApplication::processEvents();  // the rows laid out and painted
  }
  state.counters["rows"] = static_cast<double>(d.dlg.FileList()->Rows().size());
}

void TypedCharacter(benchmark::State& state) {
  Dialog& d = TheDialog();
  QLineEdit* field = d.dlg.OrgNrField();
  field->setFocus();
  field->clear();
  QApplication::processEvents();
  std::size_t rows = 0;
  for (auto _ : state) {
    Key(field, Qt::Key_5, QStringLiteral("5"));
    WaitForRows(d.dlg);
    rows = d.dlg.FileList()->Rows().size();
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
  QLineEdit* field = d->dlg.OrgNrField();
  field->clear();
  QApplication::processEvents();
  bool reading = true;
  for (auto _ : state) {
    Key(field, Qt::Key_5, QStringLiteral("5"));
    QApplication::processEvents();  // the field painted
    state.PauseTiming();
    reading = reading && d->dlg.Reading();
    Key(field, Qt::Key_Backspace, QString());
    QApplication::processEvents();
    state.ResumeTiming();
  }
  if (field->text() != QString()) state.SkipWithError("the filter field did not take the key");
  state.counters["reading"] = reading ? 1 : 0;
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
  return code;
}
