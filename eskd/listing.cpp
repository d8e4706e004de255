#include "eskd/listing.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "eskd/line_reader.h"
#include "eskd/row_order.h"
#include "eskd/summary.h"
#include "eskd/texts.h"

namespace eskd {

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;

bool IsBlank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view TrimFilter(std::string_view text) {
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool HasXmlExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && FoldAscii(ext[1]) == 'x' && FoldAscii(ext[2]) == 'm' &&
         FoldAscii(ext[3]) == 'l';
}

namespace {

// The row of one candidate entry, if it gets one. A file that cannot be read
// is noted in `problems`.
void ReadRow(os::Folder& folder, const os::Entry& entry, std::string_view filter,
             LineReader& reader, std::vector<FileRow>& rows, ListProblems* problems) {
  os::Error error;
  os::File file = folder.OpenForReading(entry.name, entry.kind, error);
  if (file.is_open()) {
    reader.Reset(file);
    std::optional<FileSummary> summary = ReadFileSummary(reader, filter, kWantedPeriod);
    if (!summary) error = reader.error();
    if (summary && summary->Listable()) {
      rows.push_back(FileRow{std::string(entry.name), std::move(summary->strOrgNr),
                             std::move(summary->strPeriod),
                             std::string(summary->nVersion == 6 ? kStatusOk : kStatusFel)});
      return;
    }
  }
  // Folders and other kinds are simply no candidates; a file that could
  // not be read is worth a word to those who ask.
  if (problems && !error.ok() && error.code != os::kErrIsFolder && error.code != os::kErrInvalid) {
    problems->files.push_back({std::string(entry.name), error});
  }
}

// The rows of the folder's candidates, in the order the folder lists them.
std::vector<FileRow> ReadRows(os::Folder& folder, std::string_view filter, ListProblems* problems,
                             const CancelFlag* cancel) {
  std::vector<FileRow> rows;
  // The first read of each file is small; a file read to its end (one
  // that lacks a value) gets reads that grow to this buffer's size.
  LineReader reader(nullptr, kReadBufferSize);
  os::Entry entry;
  os::Error error;
  while (folder.Next(entry, error)) {
    if (cancel && cancel->cancelled()) return {};
    if (!HasXmlExtension(entry.name)) continue;
    if (entry.kind == os::Kind::kFolder || entry.kind == os::Kind::kOther) continue;
    // A file that cannot be handled for want of memory gets no row; the
    // listing goes on.
    try {
      ReadRow(folder, entry, filter, reader, rows, problems);
    } catch (const std::bad_alloc&) {
      if (problems) {
        problems->files.push_back(
            {std::string(entry.name), {os::kErrNoMemory, folder.PathOf(entry.name)}});
      }
    }
  }
  if (problems && !error.ok()) problems->folder = error;
  if (cancel && cancel->cancelled()) return {};
  return rows;
}

}  // namespace

std::vector<FileRow> ListFolder(os::Folder& folder, std::string_view filter_text,
                                ListProblems* problems, const CancelFlag* cancel) {
  std::vector<FileRow> rows = ReadRows(folder, TrimFilter(filter_text), problems, cancel);
  SortRows(rows);
  return rows;
}

std::vector<FileRow> ListFolder(const std::string& path, std::string_view filter_text,
                                ListProblems* problems, const CancelFlag* cancel) {
  os::Error error;
  os::Folder folder = os::Folder::Open(path, error);
  if (!folder.is_open()) {
    if (problems) problems->folder = error;
    return {};
  }
  return ListFolder(folder, filter_text, problems, cancel);
}

}  // namespace eskd
