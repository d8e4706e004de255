// The main dialog's whole sequence, written once for both dialogs: the start
// folder, each read of the folder, the presses that wait for a read, adapt,
// browse and close. The Qt dialog and the Windows dialog implement View:
// they show what the sequence says and forward their events to it.
//
// The states. The list is in one state at a time (State), and one function
// (Move) takes it from one to the next, as the table kListMoves of
// dialog/sequence_states.h says; this is that table, and the drawing is
// docs/sequence-states.dot. "Reread" stands for the three events that ask
// for the folder's rows again: a change of the filter, a folder chosen,
// and an adaptation whose outcome changed the folder. In a cell, what is
// done, in order, and "->" the state the list moves to; "-" cannot happen.
//   busy    the list shows that it waits
//   cancel  the read in progress is cancelled and forgotten
//   folder  the folder the lookup found becomes the current folder
//   lookup  the start-folder lookup starts
//   read    a read starts, with the folder and the filter as they are
//   rows    the read's rows are shown (with the folder, the first time),
//           and the list no longer waits
//
//            | Start        | Reread       | lookup ended | read ended   | Close
//  ----------+--------------+--------------+--------------+--------------+-------------
//  New       | busy         | nothing      | -            | -            | -> Closed
//            | lookup       |              |              |              |
//            | -> LookingUp |              |              |              |
//  LookingUp | -            | busy         | folder       | -            | -> Closed
//            |              |              | read         |              |
//            |              |              | -> Reading   |              |
//  Reading   | -            | busy         | -            | rows         | cancel
//            |              | cancel       |              | -> Shown     | -> Closed
//            |              | -> ReadWaits |              |              |
//  ReadWaits | -            | busy         | -            | read         | -> Closed
//            |              |              |              | -> Reading   |
//  Shown     | -            | busy         | -            | -            | -> Closed
//            |              | read         |              |              |
//            |              | -> Reading   |              |              |
//  Closed    | -            | nothing      | nothing      | nothing      | nothing
//
// Browse and Adapt move no state: they wait in every state but Shown and
// Closed, may act in Shown (see below) and are dropped in Closed.
//
// ChangeFilter takes the filter in every state, and a read takes the
// folder and the filter as they are when it starts: so a Reread in
// LookingUp or ReadWaits needs no more than the list kept busy, and in New
// none (Start reads under the filter).
// At most one read thread runs: in Reading the read whose rows will be
// shown, in ReadWaits a cancelled one whose end the next read waits for.
// Close also stops the posts and makes the list idle, except during a copy
// (below).
//
// The presses. Only in Shown do presses act, one at a time, and the press
// that acts (Acting) is:
//   Nothing --Browse--> Choosing --chooser closed--> Nothing
//       (a folder chosen: shown in the folder field, then Reread)
//   Nothing --Adapt, no row selected--> Telling --message closed--> Nothing
//   Nothing --Adapt--> Copying --copy ended--> Telling --message closed--> Nothing
//       (Reread when the copy changed the folder)
//   Copying --Close--> Copying, the list in Closed: Close is false; once
//       the copy has ended the list goes idle, and in place of the message
//       the window goes (EndWindow).
// A press acts at once in Shown when Nothing acts and none waits; else it
// waits in a queue. The presses that wait act in order, in Shown, when
// Nothing acts and the window has no box of its own open (ReplayPresses,
// and after each Wake). A press that opens its box or the chooser drops
// those that waited behind it.
//
// Nothing that touches the file system runs on the window's thread, with
// two exceptions, both where the system gives no thread: then the lookup,
// a read or a copy runs on the window's thread before the call that
// started it returns (os/thread.h), and the Windows folder chooser runs
// there too, with the shell listing its folders on it. The views keep the
// rest of the promise: SelectedRow and the texts they show touch no file,
// and ChooseFolder lists folders off the window's thread. A folder on a
// share that has gone away can keep a call from returning for as long as
// the share stays away; the window keeps painting and taking keys, and
// closing takes it away at once.
//
// Threads: a Sequence and its View belong to the window's thread; every
// member function is called there, and every View function but Post is
// called there. The start-folder lookup and each read run on threads of
// their own; they touch nothing of the Sequence but its mailbox
// (os::Mailbox) and their own Job, and they never wait for the window.
// They post their Job there, and the mailbox tells the window through
// View::Post, which the window turns into a call of Wake on its own thread. An adaptation runs on
// a thread of its own too, while the window takes no input
// (View::WaitWithoutInput); it is always waited for, so a copy is finished
// or not started, never left half written.
//
// Cancelling a read promises only that nothing of it is ever shown and that
// it is never waited for: a read blocked in a system call stays blocked
// until the system lets it go, unless the system can call it off (Windows
// cancels the blocked calls of the read's threads, through
// eskd::CancelFlag; POSIX has no such call). To keep such reads from piling
// up, at most one read thread runs at a time: a read asked for while an
// older (already cancelled) read still runs waits for it (ReadWaits), and
// a later request replaces the waiting one. Closing cancels everything,
// waits for no read and no lookup, and stops any further Post; the program
// then ends the process without waiting for them either
// (os::DetachedInFlight).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/default_folder.h"
#include "config/settings_source.h"
#include "dialog/behaviour.h"
#include "dialog/sequence_states.h"
#include "eskd/adapt.h"
#include "eskd/listing.h"
#include "os/thread.h"

namespace dialog {

// What the sequence asks of a window.
class View {
 public:
  virtual ~View() = default;

  // From any thread, also while the window's thread is busy: have the
  // window's thread call Sequence::Wake soon (a posted message, a queued
  // call). Never called once the Sequence is closed or destroyed.
  virtual void Post() = 0;

  // Shows `folder` (a native path, as bytes) in the folder field.
  virtual void ShowFolder(const std::string& folder) = 0;
  // While busy, the list shows the wait cursor, keeps its rows and takes no
  // new selection.
  virtual void SetBusy(bool busy) = 0;
  // The list takes `rows` in one step, in their order; no row is selected.
  virtual void SetRows(std::vector<eskd::FileRow> rows) = 0;
  // The selected row, or nothing; `shown_name` receives its name as the
  // list shows it (for the message).
  virtual std::optional<eskd::FileRow> SelectedRow(std::string& shown_name) = 0;
  // A modal message box owned by the window; returns once it is closed.
  virtual void ShowMessage(const Message& message) = 0;
  // The folder chooser, opened at `start` with the title kBrowseTitle;
  // the chosen folder as a native path, or nothing when cancelled. It
  // lists folders off the window's thread.
  virtual std::optional<std::string> ChooseFolder(const std::string& start) = 0;
  // Whether a box the window opened itself (About, help) is open over it:
  // presses that waited then wait for it to close too.
  virtual bool BoxOpen() const = 0;
  // Lets the window paint and take posted messages (so Wake is called),
  // but no input, until `done` holds; input that came meanwhile is taken
  // afterwards, as a program with one thread would have taken it.
  virtual void WaitWithoutInput(const std::function<bool()>& done) = 0;
  // Takes the window away and ends its loop, without asking the sequence
  // again.
  virtual void EndWindow() = 0;
};

// The work that touches the file system, replaceable for tests.
struct Work {
  std::function<std::string(const config::SettingsSource&)> start_folder = config::DefaultFolder;
  std::function<std::vector<eskd::FileRow>(const std::string& folder, const std::string& filter,
                                           const eskd::CancelFlag& cancel)>
      list =
          [](const std::string& folder, const std::string& filter, const eskd::CancelFlag& cancel) {
            return eskd::ListFolder(folder, filter, nullptr, &cancel);
          };
  std::function<eskd::AdaptOutcome(const std::string& folder, const eskd::FileRow& row)> adapt =
      [](const std::string& folder, const eskd::FileRow& row) {
        return eskd::AdaptFile(folder, row.name, row.status).outcome;
      };
};

// The buttons that act on the list's rows, and so wait for a read.
enum class Press { kAdapt, kBrowse };

class Sequence {
 public:
  // `settings` and `view` must outlive this object; `settings` must also
  // outlive every thread it started (os::DetachedInFlight): the program ends the
  // process before it destroys them.
  Sequence(const config::SettingsSource& settings, View& view, Work work = {});
  // Cancels what runs, as Close does, and waits only for an adaptation.
  ~Sequence();
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  // The window exists and is about to show: its folder field is empty and
  // its list busy until the start folder has been looked up and read; then
  // folder and rows are shown together, once.
  void Start();

  // Every change of the filter field's text (UTF-8, as it stands): the
  // folder is read again at once, and the read in progress is cancelled.
  void ChangeFilter(std::string_view typed);

  // Presses of "Bläddra..." and "Anpassa eSKD-fil". With one thread, input
  // waited in the queue while the list was read, and the press then acted
  // on the new rows; so a press during a read acts once the read's rows are
  // in the list, in the order pressed. Each press opens a box or the
  // chooser, and the presses that waited behind it would have reached that
  // box: they are dropped.
  void Browse();
  void Adapt();

  // On the window's thread, after View::Post.
  void Wake();

  // A box over the window has closed: the presses that waited act now.
  void ReplayPresses();

  // Every way of closing. True when the window may go now: reads are
  // cancelled, and presses that waited are dropped, so nothing is written.
  // False during an adaptation: the window goes (View::EndWindow) as soon
  // as the copy is in place or has failed.
  bool Close();

  // The current folder as a native path; empty until the start folder has
  // been looked up.
  const std::string& Folder() const { return folder_; }
  // The filter's bytes, or nothing when it matches no file (FilterBytes).
  const std::optional<std::string>& Filter() const { return filter_; }
  // Whether the list waits for the start folder or a read of the folder.
  bool Reading() const {
    return state_ == State::kLookingUp || state_ == State::kReading || state_ == State::kReadWaits;
  }
  // Whether an adaptation runs.
  bool Adapting() const { return acting_ == Acting::kCopying; }

 private:
  struct Job;
  // Where the jobs' threads post their Jobs once they have ended.
  using Mailbox = os::Mailbox<std::shared_ptr<Job>>;

  // The list's states and the events that move between them (the table
  // above).
  using State = ListState;
  using Event = ListEvent;
  // The press that acts, in Shown.
  enum class Acting { kNothing, kChoosing, kCopying, kTelling };

  // The one place where the list's state changes. `ended` is the job of
  // kLookupEnded and kReadEnded.
  void Move(Event event, Job* ended = nullptr);
  void StartLookup();
  void StartRead();
  void ShowRows(Job& read);
  // Stops the posts of the jobs still running.
  void StopPosts();

  bool ActNow(Press press);
  void Act(Press press);
  void DropWaiting();
  void DoBrowse();
  void DoAdapt();

  const config::SettingsSource& settings_;
  View& view_;
  Work work_;
  std::shared_ptr<Mailbox> mailbox_;

  State state_ = State::kNew;
  Acting acting_ = Acting::kNothing;
  std::string folder_;
  std::optional<std::string> filter_ = std::string();
  // Whether the folder field shows folder_: not until the first rows, which
  // it shows together with them.
  bool folder_shown_ = false;
  std::shared_ptr<Job> read_;  // in Reading: the read whose rows will be shown
  std::thread copy_thread_;    // the copy's, until it has been joined
  std::deque<Press> waiting_;  // presses that wait to act, in order
};

}  // namespace dialog
