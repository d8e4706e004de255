#include "eskd/listing.h"

#include <algorithm>
#include <cstdint>

#include "eskd/file_pool.h"
#include "eskd/row_order.h"
#include "text/collate.h"

namespace eskd {

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

std::string_view TrimFilter(std::string_view text) {
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool HasXmlExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && text::FoldAscii(ext[1]) == 'x' && text::FoldAscii(ext[2]) == 'm' &&
         text::FoldAscii(ext[3]) == 'l';
}

std::vector<FileRow> ListFolder(os::Folder& folder, std::string_view filter_text,
                                ListProblems* problems, const CancelFlag* cancel) {
  std::vector<FileRow> rows =
      ReadCandidates(folder, TrimFilter(filter_text), problems, cancel, DefaultInFlight());
  SortRows(rows);
  return rows;
}

std::vector<FileRow> ListFolder(const std::string& path, std::string_view filter_text,
                                ListProblems* problems, const CancelFlag* cancel) {
  // Opening the folder can wait on a share as long as reading it.
  const os::CallCanceller::Worker worker(cancel ? &cancel->calls() : nullptr);
  os::Result<os::Folder> folder = os::Folder::Open(path);
  if (!folder) {
    if (problems) problems->folder = folder.error();
    return {};
  }
  return ListFolder(*folder, filter_text, problems, cancel);
}

}  // namespace eskd
