// What the main dialog decides, whichever toolkit draws it: the folder it
// starts in, when the folder is read again, the filter as bytes, and what
// a press of "Anpassa eSKD-fil" leads to. The Qt dialog and the Windows
// dialog are views over this: they show what it says and forward events.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_source.h"
#include "eskd/listing.h"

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

// What the view does after an event, in this order: shows the message and
// waits for it to be closed, shows the folder, reads the folder again
// into the list (which leaves no row selected).
struct Reaction {
  std::optional<Message> message = std::nullopt;
  bool show_folder = false;
  bool refresh = false;

  friend bool operator==(const Reaction&, const Reaction&) = default;
};

class Behaviour {
 public:
  // Before the window exists: the folder is the drive root, or the one the
  // accounting program's App Paths entry leads to. `settings` must outlive
  // this object.
  explicit Behaviour(const config::SettingsSource& settings);

  // Once the window and its controls exist: the profile files in the
  // Windows folder may name a folder that replaces it. The list is read
  // here for the first time.
  Reaction InitDialog();

  // Every change of the filter field's text (UTF-8, as it stands).
  Reaction ChangeFilter(std::string_view typed);

  // A folder the user confirmed in the chooser, as a native path. The same
  // folder again is read again all the same; a cancelled chooser is no
  // event at all.
  Reaction FolderChosen(std::string folder);

  // A press of "Anpassa eSKD-fil". `selected` is the selected row, or null;
  // `shown_name` is its name as the list shows it, for the message.
  Reaction Adapt(const eskd::FileRow* selected, std::string_view shown_name) const;

  // The current folder as a native path: bytes for opening files.
  const std::string& Folder() const { return folder_; }

  // The filter as the files spell organisation numbers (Windows-1252), or
  // nothing when the typed text holds a character that code page lacks:
  // such a text begins no organisation number, so it matches no file.
  const std::optional<std::string>& Filter() const { return filter_; }

  // Reads the folder: the rows under the current filter, in list order.
  std::vector<eskd::FileRow> Rows() const;

 private:
  const config::SettingsSource& settings_;
  std::string folder_;
  std::optional<std::string> filter_ = std::string();
};

}  // namespace dialog
