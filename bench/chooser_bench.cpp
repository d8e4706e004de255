// The folder chooser opening a folder of 100,000 folders, offscreen: the
// longest the window's thread is held while the rows come in, and the
// memory they take, against a bare QTreeView given the same names in one
// step (a QStringListModel). A window that keeps answering holds its
// thread for less than a frame at a time; the rows should cost little
// more than their names.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringListModel>
#include <QTimer>
#include <QTreeView>

#include "bench/ratios.h"
#include "bench/settings.h"
#include "qt/folder_dialog.h"
#include "qt/folder_model.h"

namespace {

constexpr int kRepetitions = 5;
constexpr const char* kGap = "longest_gap_ms";
constexpr const char* kHeap = "heap_kb";
// After the last row, the tree's layout and painting are still to come.
constexpr qint64 kSettleMs = 200;

// Bytes the allocator has handed out and not had back.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// A folder of `count` folders, made once under $TMPDIR and kept.
std::string CachedFolders(std::size_t count) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorant-bench-v1-folders-n" +
                           std::to_string(count);
  const std::string stamp = root + "/.complete";
  if (std::filesystem::exists(stamp)) return root + "/big";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/big");
  for (std::size_t i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/big/Mapp %06zu", i);
    ::mkdir((root + name).c_str(), 0755);
  }
  std::ofstream(stamp) << "done\n";
  return root + "/big";
}

// The longest time the event loop was away while `until` was false, and
// for kSettleMs after: a timer of 0 ms fires on each pass of the loop.
double LongestGap(const std::function<bool()>& until) {
  QElapsedTimer since_tick, settle;
  qint64 longest = 0;  // ns
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, since_tick.nsecsElapsed());
    since_tick.restart();
    if (!settle.isValid() && until()) settle.start();
  });
  since_tick.start();
  tick.start();
  while (!settle.isValid() || !settle.hasExpired(kSettleMs)) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return static_cast<double>(longest) / 1e6;
}

void Chooser(benchmark::State& state) {
  const std::string big = CachedFolders(static_cast<std::size_t>(state.range(0)));
  const std::string parent = big.substr(0, big.rfind('/'));
  for (auto _ : state) {
    state.PauseTiming();
    auto dialog = std::make_unique<qt::FolderDialog>(
        qt::FolderRequest{nullptr, QStringLiteral("Välj"), parent});
    dialog->show();
    while (!dialog->listed(parent) || dialog->filling()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    auto& model = *static_cast<qt::FolderModel*>(dialog->tree()->model());
    const QModelIndex folder = model.indexOf(model.find(big));
    const double heap = HeapInUse();
    state.ResumeTiming();
    dialog->tree()->expand(folder);
    const double gap = LongestGap([&] { return dialog->listed(big) && !dialog->filling(); });
    state.PauseTiming();
    state.counters[kGap] = gap;
    state.counters[kHeap] = (HeapInUse() - heap) / 1024;
    state.counters["rows"] = model.rowCount(model.indexOf(model.find(big)));
    dialog.reset();
    state.ResumeTiming();
  }
}

void BareTreeView(benchmark::State& state) {
  const std::string big = CachedFolders(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<QTreeView>();
    auto* model = new QStringListModel(view.get());
    view->setHeaderHidden(true);
    view->setUniformRowHeights(true);
    view->setModel(model);
    view->resize(640, 480);
    view->show();
    QApplication::processEvents();
    const double heap = HeapInUse();
    // The names as the chooser's listing reads them, without its order.
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(big)) {
      names << QFile::decodeName(QByteArray::fromStdString(entry.path().filename().string()));
    }
    state.ResumeTiming();
    bool given = false;
    QTimer::singleShot(0, [&] {
      model->setStringList(names);
      given = true;
    });
    const double gap = LongestGap([&] { return given; });
    state.PauseTiming();
    state.counters[kGap] = gap;
    names.clear();
    state.counters[kHeap] = (HeapInUse() - heap) / 1024;
    state.counters["rows"] = model->rowCount();
    view.reset();
    state.ResumeTiming();
  }
}

void Register() {
  const std::int64_t folders =
      static_cast<std::int64_t>(std::min<std::size_t>(100000, bench_settings::MaxFiles()));
  bench_ratios::AddLongRun("Chooser/fill", folders, kRepetitions, Chooser);
  bench_ratios::AddLongRun("Chooser/bare-tree-view", folders, kRepetitions, BareTreeView);
  const std::string n = std::to_string(folders);
  bench_ratios::Compare("chooser, longest gap of the window, " + n + " folders vs bare tree view",
                        "Chooser/fill/" + n, "Chooser/bare-tree-view/" + n, 1.2, kGap);
  bench_ratios::Compare("chooser, memory of " + n + " folders vs bare tree view",
                        "Chooser/fill/" + n, "Chooser/bare-tree-view/" + n, 1.5, kHeap);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int qt_argc = 1;
  static char name[] = "chooser_bench";
  static char* qt_argv[] = {name, nullptr};
  new QApplication(qt_argc,
                   qt_argv);  // never destroyed, as the dialogs' own threads may outlive main
  Register();
  return bench_ratios::Main(argc, argv);
}
