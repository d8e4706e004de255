#include "eskd/file_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "eskd/line_reader.h"
#include "eskd/summary.h"
#include "eskd/texts.h"
#include "os/cancel.h"
#include "os/cpus.h"
#include "os/mutex.h"
#include "os/thread.h"

namespace eskd {

namespace {

// The first read of each file is small; a file read to its end (one that
// lacks a value) gets reads that grow to this buffer's size.
constexpr std::size_t kReadBufferSize = 64 * 1024;

// Names waiting for a thread: enough that no thread waits for the folder's
// enumeration, few enough to stay small.
constexpr std::size_t kQueuedPerThread = 4;

// The most names a thread takes from the queue at a time.
constexpr std::size_t kBatch = 8;

// Rows are kept in blocks of this many, each of its own allocation (half
// a megabyte, which the system hands back when it is freed): a list of a
// million rows then never holds two copies of itself while it grows, as
// one vector would each time it doubled.
constexpr std::size_t kRowsPerBlock = 4096;

// The pool is judged on this many files at a time: the fastest of them
// tells whether files wait, whatever a large file or a busy processor
// adds to the others.
constexpr unsigned kWindow = 8;

// Rows in blocks of kRowsPerBlock.
using RowBlocks = std::vector<std::vector<FileRow>>;

struct Candidate {
  std::string name;
  os::Kind kind = os::Kind::kFile;
  std::size_t index = 0;  // its place in the folder's listing
};

struct Problem {
  std::size_t index;
  ListProblems::Unreadable what;
};

// Keeps a row in `rows`, made in its place.
void KeepRow(RowBlocks& rows, const std::string& name, FileSummary& summary) {
  try {
    if (rows.empty() || rows.back().size() == kRowsPerBlock) {
      rows.emplace_back().reserve(kRowsPerBlock);
    }
    rows.back().push_back(FileRow{name, std::move(summary.org_number), std::move(summary.period),
                                  std::string(summary.version == 6 ? kStatusOk : kStatusFel)});
  } catch (const std::bad_alloc&) {
    // No room for the row: that file gets none, as when its reading ran
    // out of memory.
  }
}

// Reads one candidate: its row, when it has one, goes to `rows`; what is
// returned is why it could not be read, when that is worth a word.
std::optional<os::Error> ReadOne(const os::Folder& folder, const Candidate& c,
                                 std::string_view filter, LineReader& reader, RowBlocks& rows) {
  os::Result<os::File> file = folder.OpenForReading(c.name, c.kind);
  os::Error error = file.error();
  if (file) {
    reader.Reset(*file);
    os::Result<FileSummary> summary = ReadFileSummary(reader, filter, kWantedPeriod);
    if (!summary) error = summary.error();
    if (summary && summary->Listable()) {
      KeepRow(rows, c.name, *summary);
      return std::nullopt;
    }
  }
  // Folders and other kinds are simply no candidates; a file that could
  // not be read is worth a word to those who ask.
  if (!error.ok() && error.code != os::kErrIsFolder && error.code != os::kErrInvalid) {
    return error;
  }
  return std::nullopt;
}

// ReadOne, where running out of memory is a problem of that file.
std::optional<os::Error> ReadOrNoMemory(const os::Folder& folder, const Candidate& c,
                                        std::string_view filter, LineReader* reader,
                                        RowBlocks& rows) {
  // A file that cannot be handled for want of memory gets no row; the
  // listing goes on.
  if (reader) {
    try {
      return ReadOne(folder, c, filter, *reader, rows);
    } catch (const std::bad_alloc&) {
    }
  }
  return os::Error{os::kErrNoMemory, folder.PathOf(c.name)};
}

// The files of one reading, shared between the enumerating caller and the
// threads that read.
//
// Threads: the enumerating thread (the caller of ReadCandidates) calls Add,
// Finish and the Take functions; the reading threads run Work. `mutex_`
// guards the queue, the threads' bookkeeping and the results: every member
// marked VORANT_GUARDED_BY(mutex_). The members set by the constructor do
// not change and are read without it; `own_reader_`, `own_candidate_` and
// `own_rows_` belong to the enumerating thread alone (it reads when no
// thread started, and while the queue is full of quick files).
class Pool {
 public:
  Pool(const os::Folder& folder, std::string_view filter, bool keep_problems,
       const CancelFlag* cancel, InFlight in_flight)
      : folder_(folder),
        filter_(filter),
        keep_problems_(keep_problems),
        cancel_(cancel),
        wanted_(in_flight.start),
        most_(std::max(wanted_, in_flight.most)),
        queue_(kQueuedPerThread * std::max(1u, most_)) {}

  ~Pool() { Finish(); }

  bool Cancelled() const { return cancel_ && cancel_->cancelled(); }

  // Hands one candidate to the threads. While the queue is full, files
  // that take the processor alone are read here as well, the oldest
  // first, as by one more reading thread; files that wait are left to the
  // threads, and this one waits for room.
  // Called from the enumerating thread only.
  void Add(std::string_view name, os::Kind kind, std::size_t index) VORANT_EXCLUDES(mutex_) {
    os::MutexLock lock(mutex_);
    for (;;) {
      StartThreads();
      if (threads_.empty()) break;  // none could be started: read here
      if (queued_ < queue_.size()) break;
      if (quick_ && !Cancelled()) {
        TakeOldest(own_candidate_);
        lock.Unlock();
        ReadHere();
        if (Cancelled()) return;
        lock.Lock();
        continue;
      }
      // Woken when the queue is half empty, so that a thread's every file
      // costs no wake-up of this one.
      while (!(queued_ <= queue_.size() / 2 || MayGrow() || Cancelled())) {
        lock.Wait(room_or_growth_);
      }
      if (Cancelled()) return;
    }
    if (threads_.empty()) {
      lock.Unlock();
      // The enumerating thread's own slot: its name buffer is reused.
      Candidate& c = own_candidate_;
      c.name.assign(name);
      c.kind = kind;
      c.index = index;
      ReadHere();
      return;
    }
    Candidate& slot = queue_[(head_ + queued_) % queue_.size()];
    slot.name.assign(name);  // the slot's buffer is reused
    slot.kind = kind;
    slot.index = index;
    ++queued_;
    lock.Unlock();
    has_candidate_.notify_one();
  }

  // Waits until every candidate handed over has been read (or, when
  // cancelled, until the threads have put down their files), then ends
  // the threads.
  void Finish() VORANT_EXCLUDES(mutex_) {
    os::MutexLock lock(mutex_);
    no_more_ = true;
    has_candidate_.notify_all();
    // Files may be found to wait after the last name was handed over: the
    // rest of the queue still gets the threads it deserves.
    while (queued_ > 0 && !Cancelled() && !threads_.empty()) {
      StartThreads();
      if (quick_) {
        // Quick files: this thread reads with the others until none is left.
        TakeOldest(own_candidate_);
        lock.Unlock();
        ReadHere();
        lock.Lock();
        continue;
      }
      while (!(queued_ == 0 || MayGrow() || Cancelled())) lock.Wait(room_or_growth_);
    }
    std::vector<std::thread> threads = std::move(threads_);
    threads_.clear();
    lock.Unlock();
    has_candidate_.notify_all();
    for (std::thread& t : threads) t.join();
  }

  // After Finish, when no thread is left, the lock costs nothing; it is
  // taken all the same so that the rule has no exception. Each block is
  // freed as soon as its rows have moved, so that at most one block's
  // worth is held twice.
  std::vector<FileRow> TakeRows() VORANT_EXCLUDES(mutex_) {
    os::MutexLock lock(mutex_);
    HandOver(own_rows_);
    std::size_t count = 0;
    for (const std::vector<FileRow>& block : rows_) count += block.size();
    std::vector<FileRow> rows;
    try {
      rows.reserve(count);
      for (std::vector<FileRow>& block : rows_) {
        std::move(block.begin(), block.end(), std::back_inserter(rows));
        std::vector<FileRow>().swap(block);
      }
    } catch (const std::bad_alloc&) {
      // No room for them all: the rows that found room are listed, as when
      // a row finds none while it is kept.
    }
    rows_.clear();
    return rows;
  }
  std::vector<Problem> TakeProblems() VORANT_EXCLUDES(mutex_) {
    os::MutexLock lock(mutex_);
    return std::move(problems_);
  }

 private:
  // Whether more threads are wanted and may be started.
  bool MayGrow() const VORANT_REQUIRES(mutex_) {
    return wanted_ > threads_.size() && !start_failed_;
  }

  // Starts threads up to the number wanted.
  void StartThreads() VORANT_REQUIRES(mutex_) {
    // Room first: a thread started with nowhere to keep it would end the
    // program when dropped.
    threads_.reserve(wanted_);
    while (threads_.size() < wanted_ && !start_failed_) {
      std::thread thread = os::StartJoined([this] { Work(); }, os::IfNoThread::kDrop);
      if (thread.joinable()) {
        threads_.push_back(std::move(thread));
      } else {
        // The system gives no more threads: those there are carry on.
        start_failed_ = true;
      }
    }
  }

  void Work() VORANT_EXCLUDES(mutex_) {
    // Cancelling the listing cancels the call this thread waits in.
    const os::CallCanceller::Worker worker(cancel_ ? &cancel_->calls() : nullptr);
    // The folder was opened before; each file is opened, read and closed
    // here, and this thread ends with the reading.
    os::OwnFileTable();
    std::optional<LineReader> reader;
    try {
      reader.emplace(nullptr, kReadBufferSize);
    } catch (const std::bad_alloc&) {
    }
    // A thread takes a few names at a time and keeps their results at
    // once: one lock for several files, where files are many and quick.
    Candidate batch[kBatch];
    std::optional<os::Error> problems[kBatch];
    std::chrono::steady_clock::duration took[kBatch];
    std::size_t n = 0;
    // The rows this thread found, kept without the lock and handed over
    // when it ends: the threads never wait for each other over a row.
    RowBlocks rows;
    os::MutexLock lock(mutex_);
    for (;;) {
      for (std::size_t i = 0; i < n; ++i) {
        if (problems[i]) KeepProblem(batch[i], *problems[i]);
        Observe(took[i]);
      }
      while (!(queued_ > 0 || no_more_ || Cancelled())) lock.Wait(has_candidate_);
      if (Cancelled() || queued_ == 0) break;
      // Quick files go in an even share of what waits, so that every
      // thread has files; files that wait go one at a time, so that each
      // goes to the first thread free.
      n = quick_ ? std::clamp<std::size_t>(queued_ / threads_.size(), 1, kBatch) : 1;
      std::size_t before = queued_;
      for (std::size_t i = 0; i < n; ++i) {
        std::swap(batch[i], queue_[head_]);  // the thread's name buffer goes back for reuse
        head_ = (head_ + 1) % queue_.size();
      }
      queued_ -= n;
      std::size_t half = queue_.size() / 2;
      if ((before > half && queued_ <= half) || queued_ == 0) room_or_growth_.notify_all();
      lock.Unlock();

      for (std::size_t i = 0; i < n; ++i) {
        // Cancelled: the names not yet started are put down unread.
        if (Cancelled()) {
          n = i;
          break;
        }
        auto start = std::chrono::steady_clock::now();
        problems[i] = ReadOrNoMemory(folder_, batch[i], filter_, reader ? &*reader : nullptr, rows);
        took[i] = std::chrono::steady_clock::now() - start;
      }
      lock.Lock();
    }
    HandOver(rows);
    lock.Unlock();
    room_or_growth_.notify_all();
  }

  // Moves the oldest queued name into `c`, whose buffer goes back for
  // reuse.
  void TakeOldest(Candidate& c) VORANT_REQUIRES(mutex_) {
    std::swap(c, queue_[head_]);
    head_ = (head_ + 1) % queue_.size();
    --queued_;
  }

  // Reads own_candidate_ on the enumerating thread and keeps what it gave.
  void ReadHere() VORANT_EXCLUDES(mutex_) {
    Candidate& c = own_candidate_;
    auto start = std::chrono::steady_clock::now();
    std::optional<os::Error> problem = ReadOrNoMemory(folder_, c, filter_, own_reader(), own_rows_);
    Record(c, problem, std::chrono::steady_clock::now() - start);
  }

  // Judges, on each window of files, whether they wait.
  void Observe(std::chrono::steady_clock::duration took) VORANT_REQUIRES(mutex_) {
    fastest_ = std::min(fastest_, took);
    if (++observed_ < kWindow) return;
    quick_ = fastest_ <= kWaitingFile;
    if (!quick_ && wanted_ < most_) {
      wanted_ = most_;
      room_or_growth_.notify_all();
    }
    observed_ = 0;
    fastest_ = std::chrono::steady_clock::duration::max();
  }

  // Keeps why a file could not be read, for those who ask.
  void KeepProblem(const Candidate& c, const os::Error& problem) VORANT_REQUIRES(mutex_) {
    if (!keep_problems_) return;
    try {
      problems_.push_back(Problem{c.index, {c.name, problem}});
    } catch (const std::bad_alloc&) {
      // No room: the file is left out of the problems, as it has no row.
    }
  }

  // A thread's rows go to the pool's: the blocks move, not the rows.
  void HandOver(RowBlocks& rows) VORANT_REQUIRES(mutex_) {
    if (rows_.empty()) {
      rows_ = std::move(rows);
      return;
    }
    try {
      rows_.reserve(rows_.size() + rows.size());
    } catch (const std::bad_alloc&) {
      // No room for the blocks' list: the rows that found room are
      // listed, as when a row finds none.
      return;
    }
    std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
  }

  // Keeps what a file read on the enumerating thread gave; files that
  // wait there start the threads that a pool starting with none grows to.
  void Record(const Candidate& c, const std::optional<os::Error>& problem,
              std::chrono::steady_clock::duration took) VORANT_EXCLUDES(mutex_) {
    os::MutexLock lock(mutex_);
    if (problem) KeepProblem(c, *problem);
    Observe(took);
  }

  // The enumerating thread's reader.
  // The enumerating thread's reader; null when there is no memory for it.
  LineReader* own_reader() {
    if (!own_reader_) {
      try {
        own_reader_.emplace(nullptr, kReadBufferSize);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    return &*own_reader_;
  }

  const os::Folder& folder_;
  const std::string_view filter_;
  const bool keep_problems_;
  const CancelFlag* const cancel_;

  os::Mutex mutex_;
  std::condition_variable has_candidate_;      // for the reading threads
  std::condition_variable room_or_growth_;     // for the enumerating thread
  unsigned wanted_ VORANT_GUARDED_BY(mutex_);  // threads the pool should have
  const unsigned most_;
  std::vector<std::thread> threads_ VORANT_GUARDED_BY(mutex_);
  bool start_failed_ VORANT_GUARDED_BY(mutex_) = false;
  bool no_more_ VORANT_GUARDED_BY(mutex_) = false;
  // A ring: queued_ names from head_ on.
  std::vector<Candidate> queue_ VORANT_GUARDED_BY(mutex_);
  std::size_t head_ VORANT_GUARDED_BY(mutex_) = 0;
  std::size_t queued_ VORANT_GUARDED_BY(mutex_) = 0;
  unsigned observed_ VORANT_GUARDED_BY(mutex_) = 0;
  bool quick_ VORANT_GUARDED_BY(mutex_) = false;  // the last window's files did not wait
  std::chrono::steady_clock::duration fastest_ VORANT_GUARDED_BY(mutex_) =
      std::chrono::steady_clock::duration::max();
  RowBlocks rows_ VORANT_GUARDED_BY(mutex_);
  std::vector<Problem> problems_ VORANT_GUARDED_BY(mutex_);
  // Not guarded: the enumerating thread's, used when no thread starts.
  std::optional<LineReader> own_reader_;
  Candidate own_candidate_;
  RowBlocks own_rows_;  // the rows of the files it read
};

}  // namespace

InFlight DefaultInFlight() {
  // The processors this process may run on, not the machine's: pinned to
  // two of many, more threads than two only wait for each other.
  unsigned cores = os::UsableCpus();
  // On one, a thread that reads beside the enumerating one only takes
  // turns with it: that one reads alone until files wait.
  unsigned start = cores == 1 ? 0 : std::clamp(cores, 2u, kMostFilesInFlight);
  return InFlight{start, kMostFilesInFlight};
}

std::vector<FileRow> ReadCandidates(os::Folder& folder, std::string_view filter,
                                    ListProblems* problems, const CancelFlag* cancel,
                                    InFlight in_flight) {
  // The enumeration, and the files this thread reads when no thread
  // starts, wait on the share too.
  const os::CallCanceller::Worker worker(cancel ? &cancel->calls() : nullptr);
  Pool pool(folder, filter, problems != nullptr, cancel, in_flight);
  os::Entry entry;
  os::Error error;  // why the enumeration ended early, if it did
  std::size_t index = 0;
  for (;;) {
    // A result made for each entry in place costs less than one assigned.
    os::Result<bool> more = folder.Next(entry);
    if (!more) error = more.error();
    if (!more || !*more || pool.Cancelled()) break;
    if (!HasXmlExtension(entry.name)) continue;
    if (entry.kind == os::Kind::kFolder || entry.kind == os::Kind::kOther) continue;
    pool.Add(entry.name, entry.kind, index++);
  }
  pool.Finish();
  if (pool.Cancelled()) return {};
  if (problems) {
    std::vector<Problem> found = pool.TakeProblems();
    std::sort(found.begin(), found.end(),
              [](const Problem& a, const Problem& b) { return a.index < b.index; });
    for (Problem& p : found) problems->files.push_back(std::move(p.what));
    if (!error.ok()) problems->folder = error;
  }
  return pool.TakeRows();
}

}  // namespace eskd
