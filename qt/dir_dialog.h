// The folder chooser behind "&Bläddra...": the caller fills in a title and
// an optional start folder, calls Browse and reads the chosen folder
// afterwards.
#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace qt {

// What the chooser is asked to show. Only folders can be chosen.
struct FolderRequest {
  QWidget* owner = nullptr;
  QString title;         // never empty
  QString start_folder;  // selected when the chooser opens; empty: none
};

// Shows a folder chooser and waits for it. The seam that lets tests
// confirm or cancel without a window.
class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // The confirmed folder's path, or nothing when the user cancelled.
  virtual std::optional<QString> ChooseFolder(const FolderRequest& request) = 0;
};

// The chooser on Qt's directory dialog.
class QtFolderChooser : public FolderChooser {
 public:
  std::optional<QString> ChooseFolder(const FolderRequest& request) override;
};

class CDirDialog {
 public:
  explicit CDirDialog(FolderChooser& chooser) : chooser_(chooser) {}
  virtual ~CDirDialog() = default;

  // Shows the chooser over `owner` (may be null) and waits. True when the
  // user confirmed a folder, which is then in m_strChosenFolder; false when
  // the user cancelled.
  bool Browse(QWidget* owner);

  QString m_strChosenFolder;  // out: the confirmed folder, as the chooser returned it
  QString m_strStartFolder;   // in
  QString m_strTitle;         // in: "Open" when empty

 private:
  FolderChooser& chooser_;
};

}  // namespace qt
