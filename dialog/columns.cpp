#include "dialog/columns.h"

#include "text/windows1252.h"

namespace dialog {

namespace {

// The name with every byte that starts no valid UTF-8 sequence replaced.
std::string ShownFileName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = text::NextCodePoint(name, i);
    text::AppendUtf8(shown, c >= text::kInvalidUtf8 ? U'\uFFFD' : c);
  }
  return shown;
}

}  // namespace

std::string CellText(const eskd::FileRow& row, std::size_t column) {
  if (column >= kColumns.size()) return {};
  const Column& shown = kColumns[column];
  const std::string& bytes = row.*shown.field;
  switch (shown.bytes) {
    case CellBytes::kFileName: return ShownFileName(bytes);
    case CellBytes::kWindows1252: return text::Cp1252ToUtf8(bytes);
  }
  return {};
}

}  // namespace dialog
