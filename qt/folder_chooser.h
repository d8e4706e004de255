// The seam behind "&Bläddra...": a folder chooser, asked with a title and
// a start folder, gives back the folder the user confirmed. Folders are
// bytes, as the file system names them; what a chooser shows is decoded
// for display only.
#pragma once

#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace qt {

// What the chooser is asked to show. Only folders can be chosen.
struct FolderRequest {
  QWidget* owner = nullptr;
  QString title;             // never empty
  std::string start_folder;  // the folder's bytes; selected when the chooser opens; empty: none
};

// Shows a folder chooser and waits for it. The seam that lets tests
// confirm or cancel without a window.
class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // The confirmed folder's bytes, or nothing when the user cancelled.
  virtual std::optional<std::string> chooseFolder(const FolderRequest& request) = 0;
};

// Asks `chooser` for a folder over `owner` (may be null), with the title
// `title` ("Open" when empty) and `start` selected: the confirmed folder as
// the chooser returned it, or nothing when the user cancelled.
std::optional<std::string> askForFolder(FolderChooser& chooser, QWidget* owner,
                                        const QString& title, const std::string& start);

}  // namespace qt
