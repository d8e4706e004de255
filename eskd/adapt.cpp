#include "eskd/adapt.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "eskd/line_reader.h"
#include "eskd/listing.h"

namespace eskd {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// The copy is built here and renamed over the target only when complete.
// The name starts with "." and does not end in ".xml", so no list shows it.
constexpr const char* kTempPrefix = ".vorant-";
constexpr const char* kTempSuffix = ".tmp";

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    Close();
    fd_ = fd;
  }
  // The result of close(2): a write that the system delayed may fail here.
  int Close() {
    int r = 0;
    if (fd_ >= 0) r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Writes through a buffer and remembers the first error.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

  void Line(std::string_view line) {
    Append(line);
    Append("\r\n");
  }
  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t room = kBufferSize - buffer_.size();
      std::size_t take = bytes.size() < room ? bytes.size() : room;
      buffer_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (buffer_.size() == kBufferSize) Flush();
    }
  }

  bool Flush() {
    WriteAll(buffer_);
    buffer_.clear();
    return error_ == 0;
  }

  int error() const { return error_; }

 private:
  void WriteAll(std::string_view bytes) {
    while (error_ == 0 && !bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
      } else {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      }
    }
  }

  int fd_;
  int error_ = 0;
  std::string buffer_;
};

bool Contains(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

// A header line that may be adapted names "eSKDUpload", "Version" and "3.0".
bool IsAdaptableVersionLine(std::string_view line) {
  return Contains(line, "eSKDUpload") && Contains(line, "Version") && Contains(line, "3.0");
}

std::string Parent(const std::string& folder) { return folder.empty() ? "." : folder; }

// Creates a fresh temporary file in `folder`; its name goes to `path`.
int CreateTemp(const std::string& folder, std::string& path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long tag =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(::getpid()) << 32) ^ counter.fetch_add(1);
    char name[64];
    std::snprintf(name, sizeof name, "%s%012llx%s", kTempPrefix, tag & 0xFFFFFFFFFFFFull, kTempSuffix);
    path = JoinPath(Parent(folder), name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Why an existing target must be left alone, or 0. A read-only file keeps
// its contents (checked by its mode: the rename would replace it, and root
// is not stopped by permissions); a folder is never replaced. A link is
// replaced by the new file, never written through.
int TargetRefusal(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISLNK(st.st_mode)) return 0;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return 0;
}

enum class CopyEnd { kComplete, kHeaderFailure, kError };

// Collects the copy in memory.
class StringWriter {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void Line(std::string_view line) {
    out_.append(line);
    out_.append("\r\n");
  }
  int error() const { return 0; }

 private:
  std::string& out_;
};

// Copies the source line by line: line 1 must begin with "<?xml", lines 2
// and 3 must each name "eSKDUpload", "Version" and "3.0" and have every
// "3" turned into "6"; the rest is copied as it is. Every line ends in
// CR LF. A source that ends within the header has changed since it was
// listed and is a header failure.
template <typename Sink>
CopyEnd Copy(LineReader& reader, Sink& writer, int& error) {
  using R = LineReader::Result;
  std::string line_copy;
  std::string_view line;
  for (int n = 1;; ++n) {
    R r = reader.ReadLineView(line);
    if (r == R::kError) {
      error = reader.error();
      return CopyEnd::kError;
    }
    if (r == R::kEnd) return n <= 3 ? CopyEnd::kHeaderFailure : CopyEnd::kComplete;
    if (n == 1 && line.substr(0, 5) != "<?xml") return CopyEnd::kHeaderFailure;
    if (n == 2 || n == 3) {
      if (!IsAdaptableVersionLine(line)) return CopyEnd::kHeaderFailure;
      line_copy.assign(line);
      for (char& c : line_copy) {
        if (c == '3') c = '6';
      }
      line = line_copy;
    }
    writer.Line(line);
    if (writer.error() != 0) {
      error = writer.error();
      return CopyEnd::kError;
    }
  }
}

}  // namespace

AdaptResult AdaptFile(const std::string& folder, std::string_view name, std::string_view status) {
  if (status != kStatusFel) return {AdaptOutcome::kNothingToDo};

  const std::string dir = Parent(folder);
  const std::string source = JoinPath(dir, name);
  const std::string target = JoinPath(dir, std::string(kAdaptedPrefix) + std::string(name));

  // The source first: one that cannot be opened leaves the target untouched.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.get() < 0) return {AdaptOutcome::kFileError, errno};
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return {AdaptOutcome::kFileError, errno};
  if (!S_ISREG(st.st_mode)) return {AdaptOutcome::kFileError, EINVAL};

  if (int refusal = TargetRefusal(target)) return {AdaptOutcome::kFileError, refusal};

  std::string temp;
  Fd out(CreateTemp(dir, temp));
  if (out.get() < 0) return {AdaptOutcome::kFileError, errno};

  auto fail = [&](AdaptOutcome outcome, int error) {
    out.Close();
    ::unlink(temp.c_str());
    return AdaptResult{outcome, error};
  };

  LineReader reader(in.get(), kBufferSize);
  Writer writer(out.get());
  int error = 0;
  switch (Copy(reader, writer, error)) {
    case CopyEnd::kHeaderFailure: return fail(AdaptOutcome::kHeaderFailure, 0);
    case CopyEnd::kError: return fail(AdaptOutcome::kFileError, error);
    case CopyEnd::kComplete: break;
  }
  if (!writer.Flush()) return fail(AdaptOutcome::kFileError, writer.error());
  if (::fsync(out.get()) != 0) return fail(AdaptOutcome::kFileError, errno);
  if (out.Close() != 0) return fail(AdaptOutcome::kFileError, errno);
  in.Close();

  // The target may have changed while the copy was written.
  if (int refusal = TargetRefusal(target)) return fail(AdaptOutcome::kFileError, refusal);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(AdaptOutcome::kFileError, errno);

  // The rename itself must reach the disk, not only the file's bytes.
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return {AdaptOutcome::kCopied};
}

AdaptOutcome AdaptBytes(std::string_view source, std::string& copy) {
  copy.clear();
  LineReader reader(source);
  StringWriter writer(copy);
  int error = 0;
  if (Copy(reader, writer, error) == CopyEnd::kComplete) return AdaptOutcome::kCopied;
  copy.clear();
  return AdaptOutcome::kHeaderFailure;
}

std::string OutcomeText(AdaptOutcome outcome, std::string_view name) {
  const std::string n(name);
  switch (outcome) {
    case AdaptOutcome::kNoSelection:
      return "Ingen fil vald";
    case AdaptOutcome::kNothingToDo:
      return "Ingen åtgärd nödvändig för " + n + ".";
    case AdaptOutcome::kHeaderFailure:
      return "Fel på filen som ska anpassas.\nFilen har ändrats efter att den laddats till listan.";
    case AdaptOutcome::kCopied:
      return "En anpassad kopia av filen " + n + " har skapats.\nDen nya filen heter " +
             std::string(kAdaptedPrefix) + n + "\noch kan laddas upp på Skatteverkets hemsida.";
    case AdaptOutcome::kFileError:
      return "Fel vid läsning/skrivning av fil.\nKontrollera att du har skrivrättigheter.";
  }
  return {};
}

bool RebuildsList(AdaptOutcome outcome) {
  return outcome == AdaptOutcome::kHeaderFailure || outcome == AdaptOutcome::kCopied;
}

}  // namespace eskd
