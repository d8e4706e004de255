// The main dialog's sequence (sequence.h): its state table, its jobs off
// the window's thread, and the presses that wait for them.
#include "dialog/sequence.h"

#include <utility>

#include "eskd/texts.h"

namespace dialog {

// One piece of work off the window's thread. Its inputs are set before its
// thread starts; its outputs are written by that thread before the job is
// posted to the mailbox, and read by the window's thread only after it has
// taken the job from there (the mailbox's lock orders the two).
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

Sequence::Sequence(const config::SettingsSource& settings, View& view, Work work)
    : settings_(settings),
      view_(view),
      work_(std::move(work)),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->Listen([view = &view_] { view->Post(); });
}

Sequence::~Sequence() {
  if (read_) read_->cancel.Cancel();
  StopPosts();
  if (copy_thread_.joinable()) copy_thread_.join();
}

// The one place where the list's state changes: kListMoves says to which
// state, and what is done once it is there.
void Sequence::Move(Event event, Job* ended) {
  const ListMove* move = FindListMove(state_, event);
  if (!move) return;
  state_ = move->to;
  for (const ListStep step : move->steps) {
    switch (step) {
      case ListStep::kNone: break;
      case ListStep::kBusy: view_.SetBusy(true); break;
      case ListStep::kCancelRead:
        if (read_) read_->cancel.Cancel();
        read_.reset();
        break;
      case ListStep::kTakeFolder: folder_ = ended->found_folder; break;
      case ListStep::kStartLookup: StartLookup(); break;
      case ListStep::kStartRead: StartRead(); break;
      case ListStep::kShowRows:
        // The read that ended is read_'s, the only read thread running.
        read_.reset();
        ShowRows(*ended);
        break;
    }
  }
}

void Sequence::StartLookup() {
  auto job = std::make_shared<Job>(Job::Kind::kLookup);
  os::StartDetached(
      [job, mailbox = mailbox_, settings = &settings_, start_folder = work_.start_folder] {
        job->found_folder = start_folder(*settings);
        mailbox->Post(job);
      },
      os::IfNoThread::kRunHere);
}

void Sequence::StartRead() {
  read_ = std::make_shared<Job>(Job::Kind::kRead);
  read_->folder = folder_;
  read_->filter = filter_;
  os::StartDetached(
      [job = read_, mailbox = mailbox_, list = work_.list] {
        // A filter no organisation number begins with lists nothing: the
        // folder is not even opened.
        if (job->filter) job->rows = list(job->folder, *job->filter, job->cancel);
        mailbox->Post(job);
      },
      os::IfNoThread::kRunHere);
}

void Sequence::ShowRows(Job& read) {
  // At start, the folder field and the list are filled together.
  if (!folder_shown_) {
    folder_shown_ = true;
    view_.ShowFolder(folder_);
  }
  view_.SetBusy(false);
  view_.SetRows(std::move(read.rows));
}

void Sequence::StopPosts() { mailbox_->StopListening(); }

void Sequence::Start() { Move(Event::kStart); }

void Sequence::ChangeFilter(std::string_view typed) {
  filter_ = FilterBytes(typed);
  Move(Event::kReread);
}

void Sequence::Wake() {
  for (const std::shared_ptr<Job>& job : mailbox_->Take()) {
    switch (job->kind) {
      case Job::Kind::kLookup: Move(Event::kLookupEnded, job.get()); break;
      case Job::Kind::kRead: Move(Event::kReadEnded, job.get()); break;
      // DoAdapt, waiting for this, goes on to the message.
      case Job::Kind::kAdapt: acting_ = Acting::kTelling; break;
    }
  }
  ReplayPresses();
}

bool Sequence::Close() {
  waiting_.clear();
  Move(Event::kClose);
  // During a copy, the posts go on until its end has been taken.
  if (acting_ == Acting::kCopying) return false;
  StopPosts();
  view_.SetBusy(false);
  return true;
}

bool Sequence::ActNow(Press press) {
  if (state_ == State::kClosed) return false;
  if (state_ == State::kShown && acting_ == Acting::kNothing && waiting_.empty()) return true;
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
  // A press still acts while its box is open. A box the window opened
  // itself (About, help) holds back the presses that waited the same way:
  // they act once it closes.
  if (acting_ != Acting::kNothing || view_.BoxOpen()) return;
  while (state_ == State::kShown && !waiting_.empty()) {
    const Press press = waiting_.front();
    waiting_.pop_front();
    Act(press);
  }
}

void Sequence::Act(Press press) {
  if (press == Press::kAdapt) {
    DoAdapt();
  } else {
    DoBrowse();
  }
  acting_ = Acting::kNothing;
}

void Sequence::DropWaiting() {
  // A press opens a box or the chooser. With one thread, the presses that
  // waited behind it would have reached that box, where they do nothing;
  // those that come while it is open are the user's answer to it.
  waiting_.clear();
}

void Sequence::DoBrowse() {
  acting_ = Acting::kChoosing;
  DropWaiting();
  std::optional<std::string> chosen = view_.ChooseFolder(folder_);
  if (!chosen || state_ == State::kClosed) return;
  // The same folder again is read again all the same.
  folder_ = std::move(*chosen);
  folder_shown_ = true;
  view_.ShowFolder(folder_);
  Move(Event::kReread);
}

void Sequence::DoAdapt() {
  std::string shown_name;
  const std::optional<eskd::FileRow> row = view_.SelectedRow(shown_name);
  if (!row) {
    acting_ = Acting::kTelling;
    DropWaiting();
    view_.ShowMessage(NoSelectionMessage());
    return;
  }
  auto job = std::make_shared<Job>(Job::Kind::kAdapt);
  job->folder = folder_;
  job->row = *row;
  acting_ = Acting::kCopying;
  view_.SetBusy(true);
  copy_thread_ = os::StartJoined(
      [job, mailbox = mailbox_, adapt = work_.adapt] {
        job->outcome = adapt(job->folder, job->row);
        mailbox->Post(job);
      },
      os::IfNoThread::kRunHere);
  // The window takes no input until the copy is in place or has failed.
  view_.WaitWithoutInput([this] { return acting_ != Acting::kCopying; });
  if (copy_thread_.joinable()) copy_thread_.join();
  view_.SetBusy(false);
  if (state_ == State::kClosed) {
    // Closed while the copy was written: now the window goes.
    StopPosts();
    view_.EndWindow();
    return;
  }
  DropWaiting();
  view_.ShowMessage(AdaptMessage(job->outcome, shown_name));
  if (eskd::RebuildsList(job->outcome)) Move(Event::kReread);
}

}  // namespace dialog
