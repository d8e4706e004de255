#include "dialog/sequence.h"

#include <atomic>
#include <system_error>
#include <utility>

#include "eskd/texts.h"
#include "os/mutex.h"

namespace dialog {
namespace {

std::atomic<int> threads_in_flight{0};

// Runs `body` on a thread of its own that nobody waits for. Where no thread
// can be started, `body` runs here, as it did in a program with one thread:
// slower on a slow share, but with the same result.
void RunDetached(const std::function<void()>& body) {
  threads_in_flight.fetch_add(1);
  const std::function<void()> run = [body] {
    body();
    threads_in_flight.fetch_sub(1);
  };
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    run();
  }
}

}  // namespace

// One piece of work off the window's thread. Its inputs are set before its
// thread starts; its outputs are written by that thread before the job is
// handed over through Shared::ended, and read by the window's thread only
// after it has taken the job from there (the mutex orders the two).
struct Sequence::Job {
  enum class Kind { kLookup, kRead, kAdapt };
  explicit Job(Kind kind) : kind(kind) {}

  const Kind kind;
  eskd::CancelFlag cancel;
  // Inputs.
  std::string folder;
  std::optional<std::string> filter;
  eskd::FileRow row;
  // Outputs.
  std::string found_folder;
  std::vector<eskd::FileRow> rows;
  eskd::AdaptOutcome outcome = eskd::AdaptOutcome::kFileError;
};

// What the window's thread and the jobs' threads share. It lives as long as
// the longest of them, so a job that ends after the window has gone finds
// it still there, with no view to post to.
struct Sequence::Shared {
  os::Mutex mutex;
  // The view to post to; null once the sequence is closed.
  View* view VORANT_GUARDED_BY(mutex) = nullptr;
  // Jobs that have ended and whose ends the window's thread has not taken.
  std::vector<std::shared_ptr<Job>> ended VORANT_GUARDED_BY(mutex);

  // On a job's thread, as its last step.
  void Finish(std::shared_ptr<Job> job) VORANT_EXCLUDES(mutex) {
    os::MutexLock lock(mutex);
    ended.push_back(std::move(job));
    if (view) view->Post();
  }
};

Sequence::Sequence(const config::SettingsSource& settings, View& view, Work work)
    : settings_(settings),
      view_(view),
      work_(std::move(work)),
      shared_(std::make_shared<Shared>()) {
  os::MutexLock lock(shared_->mutex);
  shared_->view = &view_;
}

Sequence::~Sequence() {
  Detach();
  if (adapt_thread_.joinable()) adapt_thread_.join();
}

int ThreadsInFlight() { return threads_in_flight.load(); }

void Sequence::Start() {
  view_.SetBusy(true);
  read_wanted_ = true;
  lookup_ = std::make_shared<Job>(Job::Kind::kLookup);
  RunDetached(
      [job = lookup_, shared = shared_, settings = &settings_, start_folder = work_.start_folder] {
        job->found_folder = start_folder(*settings);
        shared->Finish(job);
      });
}

void Sequence::ChangeFilter(std::string_view typed) {
  filter_ = FilterBytes(typed);
  if (!closed_) StartRead();
}

void Sequence::StartRead() {
  view_.SetBusy(true);
  read_wanted_ = true;
  if (read_) {
    read_->cancel.Cancel();
    read_.reset();
  }
  if (folder_known_ && reads_running_ == 0) LaunchRead();
}

void Sequence::LaunchRead() {
  read_ = std::make_shared<Job>(Job::Kind::kRead);
  read_->folder = folder_;
  read_->filter = filter_;
  ++reads_running_;
  RunDetached([job = read_, shared = shared_, list = work_.list] {
    // A filter no organisation number begins with lists nothing: the
    // folder is not even opened.
    if (job->filter) job->rows = list(job->folder, *job->filter, job->cancel);
    shared->Finish(job);
  });
}

void Sequence::Wake() {
  std::vector<std::shared_ptr<Job>> ended;
  {
    os::MutexLock lock(shared_->mutex);
    ended.swap(shared_->ended);
  }
  for (const std::shared_ptr<Job>& job : ended) Ended(job);
  ReplayPresses();
}

void Sequence::Ended(const std::shared_ptr<Job>& job) {
  switch (job->kind) {
    case Job::Kind::kLookup:
      if (job != lookup_) return;
      lookup_.reset();
      folder_ = job->found_folder;
      folder_known_ = true;
      break;
    case Job::Kind::kRead:
      --reads_running_;
      if (job == read_) {
        read_.reset();
        read_wanted_ = false;
        // At start, the folder field and the list are filled together.
        if (!folder_shown_) {
          folder_shown_ = true;
          view_.ShowFolder(folder_);
        }
        view_.SetBusy(false);
        view_.SetRows(std::move(job->rows));
        return;
      }
      break;
    case Job::Kind::kAdapt: adapting_ = false; return;
  }
  // The read that waited for the start folder or for an older read.
  if (read_wanted_ && !read_ && folder_known_ && reads_running_ == 0 && !closed_) LaunchRead();
}

bool Sequence::ActNow(Press press) {
  if (closed_) return false;
  if (!Reading() && waiting_.empty() && !acting_) return true;
  waiting_.push_back(press);
  return false;
}

void Sequence::Browse() {
  if (!ActNow(Press::kBrowse)) return;
  Act(Press::kBrowse);
  ReplayPresses();
}

void Sequence::Adapt() {
  if (!ActNow(Press::kAdapt)) return;
  Act(Press::kAdapt);
  ReplayPresses();
}

void Sequence::ReplayPresses() {
  // A press is still acting while its box is open. A box the window opened
  // itself (About, help) holds back the presses that waited the same way:
  // they act once it closes.
  if (acting_ || view_.BoxOpen()) return;
  while (!closed_ && !Reading() && !waiting_.empty()) {
    const Press press = waiting_.front();
    waiting_.pop_front();
    Act(press);
  }
}

void Sequence::Act(Press press) {
  acting_ = true;
  if (press == Press::kAdapt) {
    DoAdapt();
  } else {
    DoBrowse();
  }
  acting_ = false;
}

void Sequence::DropWaiting() {
  // A press opens a box or the chooser. With one thread, the presses that
  // waited behind it would have reached that box, where they do nothing;
  // those that come while it is open are the user's answer to it.
  waiting_.clear();
}

void Sequence::DoBrowse() {
  DropWaiting();
  std::optional<std::string> chosen = view_.ChooseFolder(folder_);
  if (!chosen || closed_) return;
  // The same folder again is read again all the same.
  folder_ = std::move(*chosen);
  folder_shown_ = true;
  view_.ShowFolder(folder_);
  StartRead();
}

void Sequence::DoAdapt() {
  std::string shown_name;
  const std::optional<eskd::FileRow> row = view_.SelectedRow(shown_name);
  if (!row) {
    DropWaiting();
    view_.ShowMessage(NoSelectionMessage());
    return;
  }
  auto job = std::make_shared<Job>(Job::Kind::kAdapt);
  job->folder = folder_;
  job->row = *row;
  adapting_ = true;
  view_.SetBusy(true);
  const std::function<void()> body = [job, shared = shared_, adapt = work_.adapt] {
    job->outcome = adapt(job->folder, job->row);
    shared->Finish(job);
  };
  try {
    adapt_thread_ = std::thread(body);
  } catch (const std::system_error&) {
    body();
  }
  // The window takes no input until the copy is in place or has failed.
  view_.WaitWithoutInput([this] { return !adapting_; });
  if (adapt_thread_.joinable()) adapt_thread_.join();
  view_.SetBusy(false);
  if (closed_) {
    // Closed while the copy was written: now the window goes.
    Detach();
    view_.EndWindow();
    return;
  }
  DropWaiting();
  view_.ShowMessage(AdaptMessage(job->outcome, shown_name));
  if (eskd::RebuildsList(job->outcome) && !closed_) StartRead();
}

bool Sequence::Close() {
  closed_ = true;
  waiting_.clear();
  if (adapting_) return false;
  Detach();
  view_.SetBusy(false);
  return true;
}

void Sequence::Detach() {
  if (read_) read_->cancel.Cancel();
  read_.reset();
  lookup_.reset();
  read_wanted_ = false;
  os::MutexLock lock(shared_->mutex);
  shared_->view = nullptr;
}

}  // namespace dialog
