#include "eskd/adapt.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "eskd/line_reader.h"
#include "eskd/summary.h"
#include "eskd/texts.h"
#include "os/testing.h"

namespace eskd {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Writes through a buffer of whole blocks and remembers the first error.
class Writer {
 public:
  explicit Writer(os::Replacement& out) : out_(out) { buffer_.reserve(kBufferSize); }

  void Append(std::string_view bytes) {
    // A piece as large as the buffer goes out as it is, after what waits:
    // the bytes are not copied twice.
    if (bytes.size() >= kBufferSize / 2) {
      if (!buffer_.empty()) Flush();
      if (error_.ok()) error_ = out_.Write(bytes);
      return;
    }
    while (!bytes.empty()) {
      std::size_t room = kBufferSize - buffer_.size();
      std::size_t take = bytes.size() < room ? bytes.size() : room;
      buffer_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (buffer_.size() == kBufferSize) Flush();
    }
  }

  os::Error Flush() {
    if (error_.ok()) error_ = out_.Write(buffer_);
    buffer_.clear();
    return error_;
  }

  const os::Error& error() const { return error_; }

 private:
  os::Replacement& out_;
  os::Error error_;
  std::string buffer_;
};

// Collects the copy in memory.
class StringWriter {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void Append(std::string_view bytes) { out_.append(bytes); }
  const os::Error& error() const { return none_; }

 private:
  std::string& out_;
  os::Error none_;
};

// Copies the source line by line: line 1 must begin with "<?xml", lines 2
// and 3 must each name "eSKDUpload", "Version" and "3.0" and have every
// "3" turned into "6"; the rest is copied as it is. Every line ends in
// CR LF. A source that ends within the header has changed since it was
// listed and is a header failure. Lines are taken in pieces, so memory
// stays the same however long a line is; a header line is judged when it
// has been read whole, and the copy made so far is then thrown away if
// it fails. kCopied: the copy is complete; a failed read or write gives
// its Error.
template <typename Sink>
os::Result<AdaptOutcome> Copy(LineReader& reader, Sink& writer) {
  using R = LineReader::Result;
  std::string_view start;
  R r = reader.PeekLine(5, start);
  if (r == R::kError) return reader.error();
  if (r == R::kEnd || start != "<?xml") return AdaptOutcome::kHeaderFailure;

  std::string changed;
  std::string_view piece;
  bool line_end = false;
  for (int n = 1;; ++n) {
    // Past the header, lines that already end in CR LF are copied as they
    // lie in the buffer, many at a time.
    if (n > 3) {
      std::string_view run;
      if (!reader.TakeCrLfLines(run)) return reader.error();
      if (!run.empty()) {
        writer.Append(run);
        if (!writer.error().ok()) return writer.error();
        continue;
      }
    }
    r = reader.ReadPiece(piece, line_end);
    if (r == R::kError) return reader.error();
    if (r == R::kEnd) return n <= 3 ? AdaptOutcome::kHeaderFailure : AdaptOutcome::kCopied;
    const bool header = n == 2 || n == 3;
    VersionScan scan;
    for (;;) {
      if (header) {
        scan.Feed(piece);
        changed.assign(piece);
        for (char& c : changed) {
          if (c == '3') c = '6';
        }
        piece = changed;
      }
      writer.Append(piece);
      if (!writer.error().ok()) return writer.error();
      if (line_end) break;
      if (reader.ReadPiece(piece, line_end) == R::kError) return reader.error();
    }
    if (header && (scan.VersionsNamed() & kNamesVersion3) == 0) {
      return AdaptOutcome::kHeaderFailure;
    }
    writer.Append("\r\n");
    if (!writer.error().ok()) return writer.error();
  }
}

}  // namespace

namespace {
AdaptResult AdaptInFolder(os::Folder& folder, std::string_view name);
}

AdaptResult AdaptFile(os::Folder& folder, std::string_view name, std::string_view status) {
  if (status != kStatusFel) return {AdaptOutcome::kNothingToDo};
  // A file that cannot be handled for want of memory is a failed file
  // operation, never the end of the program.
  try {
    return AdaptInFolder(folder, name);
  } catch (const std::bad_alloc&) {
    return {AdaptOutcome::kFileError, os::Error{os::kErrNoMemory, folder.path()}};
  }
}

namespace {

AdaptResult AdaptInFolder(os::Folder& folder, std::string_view name) {
  auto fail = [](os::Error error) {
    return AdaptResult{AdaptOutcome::kFileError, std::move(error)};
  };
  const std::string target = std::string(kAdaptedPrefix) + std::string(name);

  // The source first: one that cannot be opened leaves the target untouched.
  os::Result<os::File> in = folder.OpenForReading(name, os::Kind::kLink);
  if (!in) return fail(in.error());
  os::Result<os::FileInfo> before = in->Info();
  if (!before) return fail(before.error());

  // The copy is as private as its source: a return only its owner may
  // read gives a copy only its owner may read.
  os::Result<os::Replacement> out = folder.Replace(target, &*before);
  if (!out) return fail(out.error());

  LineReader reader(&*in, kBufferSize);
  Writer writer(*out);
  const os::Result<AdaptOutcome> copied = Copy(reader, writer);
  if (!copied) return fail(copied.error());
  if (*copied != AdaptOutcome::kCopied) return {*copied};
  if (os::Error error = writer.Flush(); !error.ok()) return fail(error);
  os::testing::Reach(os::testing::Point::kCopyWritten);

  // A source that changed while it was copied gave a torn copy: it is
  // not the file that was listed any more. Its change time tells an edit
  // in place whose modification time was put back.
  os::Result<os::FileInfo> after = in->Info();
  if (!after) return fail(after.error());
  if (!after->SameState(*before)) return {AdaptOutcome::kHeaderFailure};
  // The target must not be the source itself, through a link.
  if (os::Error error = out->Commit(&*before); !error.ok()) return fail(error);
  return {AdaptOutcome::kCopied};
}

}  // namespace

AdaptResult AdaptFile(const std::string& folder, std::string_view name, std::string_view status) {
  if (status != kStatusFel) return {AdaptOutcome::kNothingToDo};
  os::Result<os::Folder> dir = os::Folder::Open(folder);
  if (!dir) return {AdaptOutcome::kFileError, dir.error()};
  return AdaptFile(*dir, name, status);
}

AdaptOutcome AdaptBytes(std::string_view source, std::string& copy) {
  copy.clear();
  LineReader reader(source);
  StringWriter writer(copy);
  const os::Result<AdaptOutcome> copied = Copy(reader, writer);
  if (copied && *copied == AdaptOutcome::kCopied) return AdaptOutcome::kCopied;
  copy.clear();
  return AdaptOutcome::kHeaderFailure;
}

std::string OutcomeText(AdaptOutcome outcome, std::string_view name) {
  const std::string n(name);
  switch (outcome) {
    case AdaptOutcome::kNothingToDo: return "Ingen åtgärd nödvändig för " + n + ".";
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
