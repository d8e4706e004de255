#include "dialog/folder_read.h"

#include <atomic>
#include <utility>

namespace dialog {

// What one read shares between its thread and the window's thread. The rows
// are written by the read's thread before `ended` is set, and read by the
// window's thread only after it has seen `ended`.
struct FolderRead::Job {
  eskd::CancelFlag cancel;
  std::vector<eskd::FileRow> rows;
  std::atomic<bool> ended{false};
};

FolderRead::FolderRead(std::function<void()> ended) : ended_(std::move(ended)) {}

FolderRead::~FolderRead() {
  for (Running& running : running_) running.job->cancel.Cancel();
  for (Running& running : running_) running.thread.join();
}

void FolderRead::Start(std::string folder, std::optional<std::string> filter) {
  Cancel();
  JoinEnded();
  auto job = std::make_shared<Job>();
  current_ = job;
  running_.push_back(
      {job, std::thread([job, folder = std::move(folder), filter = std::move(filter), this] {
         // A filter no organisation number begins with lists nothing: the
         // folder is not even opened.
         if (filter) job->rows = eskd::ListFolder(folder, *filter, nullptr, &job->cancel);
         job->ended.store(true, std::memory_order_release);
         ended_();
       })});
}

void FolderRead::Cancel() {
  if (current_) current_->cancel.Cancel();
  current_ = nullptr;
}

std::optional<std::vector<eskd::FileRow>> FolderRead::TakeRows() {
  JoinEnded();
  if (!current_ || !current_->ended.load(std::memory_order_acquire)) return std::nullopt;
  std::vector<eskd::FileRow> rows = std::move(current_->rows);
  current_ = nullptr;
  return rows;
}

void FolderRead::JoinEnded() {
  std::erase_if(running_, [](Running& running) {
    if (!running.job->ended.load(std::memory_order_acquire)) return false;
    // The thread has only `ended_()` left to run, which posts and returns.
    running.thread.join();
    return true;
  });
}

}  // namespace dialog
