// What the main dialog decides, whichever toolkit draws it, as plain
// functions and constants: the caption, the chooser's title, the filter as
// bytes and the message an adaptation leads to; the list's columns and the
// text of each cell are dialog/columns.h's. The folder it starts in is
// config::DefaultFolder, as for vorant-cli. dialog/sequence.h puts them in
// order over time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dialog/columns.h"
#include "dialog/templates.h"
#include "eskd/adapt.h"
#include "eskd/listing.h"

namespace dialog {

// The caption of the main window and of every message box.
inline constexpr std::string_view kCaption = MAIN_CAPTION;

// The folder chooser's title; it opens at the current folder.
inline constexpr std::string_view kBrowseTitle = "Öppna katalog med eSKD-filer som ska anpassas.";

// Every message box has the caption kCaption and one OK button.
enum class MessageIcon { kNone, kInformation };

struct Message {
  std::string text;  // UTF-8; "\n" breaks the line
  MessageIcon icon = MessageIcon::kNone;

  friend bool operator==(const Message&, const Message&) = default;
};

// The filter as the files spell organisation numbers (Windows-1252), from
// the field's text (UTF-8), or nothing when the text holds a character that
// code page lacks: such a text begins no organisation number, so it
// matches no file.
std::optional<std::string> FilterBytes(std::string_view typed);

// The message the adapt button shows when no row is selected: no
// adaptation starts, so it is the dialog's, not an outcome of one.
Message NoSelectionMessage();

// The message an adaptation's outcome shows; `shown_name` is the file's
// name as the list shows it.
Message AdaptMessage(eskd::AdaptOutcome outcome, std::string_view shown_name);

}  // namespace dialog
