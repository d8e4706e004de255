// Reading the folder off the window's thread. A folder on a share can take
// seconds to read; the window keeps painting and taking keys meanwhile, and
// the rows go into the list in one step when the read has ended.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "eskd/listing.h"

namespace dialog {

class FolderRead {
 public:
  // `ended` is called on the read's own thread each time a read ends,
  // cancelled or not. It must only hand the news to the window's thread
  // (a posted message, a queued call), which then calls TakeRows.
  explicit FolderRead(std::function<void()> ended);
  // Cancels every read and waits for their threads: nothing runs on after
  // the window is gone.
  ~FolderRead();
  FolderRead(const FolderRead&) = delete;
  FolderRead& operator=(const FolderRead&) = delete;

  // Starts reading `folder` under `filter` (the filter's bytes, or nothing
  // when it matches no file) and cancels the read in progress: only the
  // last read started is ever shown.
  void Start(std::string folder, std::optional<std::string> filter);

  // Cancels the read in progress; nothing of it is ever shown.
  void Cancel();

  // Whether a read was started whose rows have not been taken yet.
  bool InProgress() const { return current_ != nullptr; }

  // On the window's thread: the rows of the last read started, once it has
  // ended, exactly once; otherwise nothing (a cancelled or older read ended).
  std::optional<std::vector<eskd::FileRow>> TakeRows();

 private:
  struct Job;
  struct Running {
    std::shared_ptr<Job> job;
    std::thread thread;
  };
  // Joins the threads whose reads have ended, so that cancelled reads do
  // not pile up while the user types.
  void JoinEnded();

  std::function<void()> ended_;
  std::shared_ptr<Job> current_;
  std::vector<Running> running_;
};

}  // namespace dialog
