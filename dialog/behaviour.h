// What the main dialog decides, whichever toolkit draws it: the folder it
// starts in, when the folder is read again, the filter as bytes, and what
// a press of "Anpassa eSKD-fil" leads to. The Qt dialog and the Windows
// dialog are views over this: they show what it says and forward events.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_source.h"
#include "dialog/folder_read.h"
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
// waits for it to be closed, shows the folder, starts reading the folder
// again (StartRead; when the read has ended, its rows replace the list's
// and no row is selected).
struct Reaction {
  std::optional<Message> message = std::nullopt;
  bool show_folder = false;
  bool refresh = false;

  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// The buttons that act on the list's rows, and so wait for a read.
enum class Press { kAdapt, kBrowse };

class Behaviour {
 public:
  // Before the window exists: the folder is the drive root, or the one the
  // accounting program's App Paths entry leads to. `settings` must outlive
  // this object. `read_ended` is called on another thread whenever a read
  // of the folder ends; the view turns it into a message on its window's
  // thread and calls ReadEnded there.
  Behaviour(const config::SettingsSource& settings, std::function<void()> read_ended);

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

  // Starts reading the current folder under the current filter, off the
  // window's thread, and cancels the read in progress: the last one wins.
  void StartRead();

  // Whether a read is in progress: the list shows the wait cursor, keeps
  // its rows and takes no new selection meanwhile.
  bool Reading() const { return read_.InProgress(); }

  // On the window's thread, after `read_ended`: the rows under the current
  // filter, in list order, for the list to take in one step, when the last
  // read started has ended; nothing otherwise.
  std::optional<std::vector<eskd::FileRow>> ReadEnded() { return read_.TakeRows(); }

  // A press of a button that acts on the list. With one thread, input
  // waited in the queue while the list was read, and the press then acted
  // on the new rows; so a press during a read waits for its end. True when
  // the press acts now; false when it waits for NextPress.
  bool ActNow(Press press);

  // Once the rows of a read are in the list: the next press that waited
  // for it, in the order pressed. Nothing while a read is in progress (a
  // press that read again makes the rest wait for that read too).
  std::optional<Press> NextPress();

  // Acts on the presses that waited, in the order pressed: `adapt` or
  // `browse` for each, until none is left or a press has started a read
  // again. A press that shows a box lets the view ask again when the box
  // closes; that call does nothing, so the press after it is not acted on
  // before the one under way has ended.
  template <typename Adapt, typename Browse>
  void ReplayPresses(Adapt adapt, Browse browse) {
    if (replaying_) return;
    replaying_ = true;
    while (const std::optional<Press> press = NextPress()) {
      if (*press == Press::kAdapt) {
        adapt();
      } else {
        browse();
      }
    }
    replaying_ = false;
  }

  // The dialog ends: the read in progress is cancelled and the presses
  // that waited for it are dropped, so nothing is written.
  void Close();

 private:
  const config::SettingsSource& settings_;
  std::string folder_;
  std::optional<std::string> filter_ = std::string();
  std::deque<Press> waiting_;
  bool replaying_ = false;
  // Last: its destructor waits for the read threads, which use nothing
  // else of this object.
  FolderRead read_;
};

}  // namespace dialog
