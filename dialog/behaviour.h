// What the main dialog decides, whichever toolkit draws it, as plain
// functions and constants: the list's columns, the chooser's title, the
// folder it starts in, the filter as bytes and the message an adaptation
// leads to. dialog/sequence.h puts them in order over time.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings_source.h"
#include "eskd/adapt.h"

namespace dialog {

// The list's columns, in order: heading (UTF-8) and width in pixels.
struct Column {
  std::string_view heading;
  int width;
};
inline constexpr std::array<Column, 4> kColumns = {{
    {"Filnamn", 280},
    {"Org.nr.", 80},
    {"Period", 50},
    {"Status", 75},
}};

// The folder chooser's title; it opens at the current folder.
inline constexpr std::string_view kBrowseTitle = "Öppna katalog med eSKD-filer som ska anpassas.";

// Every message box has the caption eskd::kCaption and one OK button.
enum class MessageIcon { kNone, kInformation };

struct Message {
  std::string text;  // UTF-8; "\n" breaks the line
  MessageIcon icon = MessageIcon::kNone;

  friend bool operator==(const Message&, const Message&) = default;
};

// The folder the dialog starts in, as a native path: the drive root,
// replaced by what the App Paths entry leads to, replaced in turn by what
// the profile files of the Windows folder name. Each stage may ask the file
// system whether a folder exists, so this may wait as long as a share does.
std::string StartFolder(const config::SettingsSource& settings);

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
