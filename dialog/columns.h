// The file list's columns, written once for the Qt list, the Windows list
// and vorant-cli's rows: which field of a row each column shows, how that
// field's bytes become text, and the text each cell shows.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "eskd/listing.h"

namespace dialog {

// What a cell's bytes are: a file name, as the system spells file names
// (UTF-8 on Linux by convention, UTF-8 inside the program on Windows), or
// text from inside a file, in the eSKD files' code page, Windows-1252.
enum class CellBytes { kFileName, kWindows1252 };

// One column: heading (UTF-8), width in pixels of a 96-DPI screen, the
// field of the row it shows and what that field's bytes are.
struct Column {
  std::string_view heading;
  int width;
  std::string eskd::FileRow::*field;
  CellBytes bytes;
};

// The columns in order: the dialogs' list shows them so, and vorant-cli
// writes a row's fields in this order, as bytes.
inline constexpr std::array<Column, 4> kColumns = {{
    {"Filnamn", 280, &eskd::FileRow::name, CellBytes::kFileName},
    {"Org.nr.", 80, &eskd::FileRow::org_number, CellBytes::kWindows1252},
    {"Period", 50, &eskd::FileRow::period, CellBytes::kWindows1252},
    {"Status", 75, &eskd::FileRow::status, CellBytes::kWindows1252},
}};

// The text that cell `column` of `row` shows, as UTF-8; empty past the
// last column. A file name shows as its UTF-8, each byte of it that is no
// UTF-8 as U+FFFD, as Qt decodes file names (a name the program read on
// Windows is UTF-8 throughout); every other field is decoded from
// Windows-1252. What is shown is never used to open a file: the row's
// bytes are.
std::string CellText(const eskd::FileRow& row, std::size_t column);

}  // namespace dialog
