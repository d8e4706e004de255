// The folder chooser of our own behind "&Bläddra...", for desktops that
// offer none: asked with a title and a start folder, it gives back the
// folder the user confirmed, as the bytes the system names it by.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QTimer>

#include "os/thread.h"
#include "qt/folder_chooser.h"
#include "qt/folder_model.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeView;
class QWidget;

namespace qt {

// The chooser on FolderDialog.
class QtFolderChooser : public FolderChooser {
 public:
  std::optional<std::string> chooseFolder(const FolderRequest& request) override;
};

// A tree of the file system's folders, from "/" down, that never waits
// for the file system on the window's thread: each folder's subfolders
// are listed and ordered on a thread of their own each time it is opened,
// and go into the tree a step at a time, so that the window answers
// between steps whatever a folder holds. The start folder and the folders
// above it show at once, taken from its path, before anything has been
// read, so the chooser opens and closes at once also on a share that has
// gone away; a folder that a whole listing does not find is taken out
// again. "Välj" takes the selected folder as it is: a folder that cannot
// be checked is taken as chosen, and the read that follows reports what
// it finds. A path typed in the field is looked at on a thread of its own
// before it is opened in the tree or chosen.
//
// Keys: Alt+Up and Backspace (in the tree) go to the parent folder,
// Ctrl+H shows and hides hidden folders, F5 reads the selected folder
// again, Ctrl+L takes a typed path.
//
// Threads: the dialog belongs to the window's thread. Its threads touch
// only what they were given and the mailbox they share with it, and are
// never waited for (os::DetachedInFlight).
class FolderDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FolderDialog(const FolderRequest& request);
  ~FolderDialog() override;

  // The selected folder's bytes; empty when none is selected.
  std::string selectedFolder() const;
  // The folder chosen when the dialog was accepted.
  const std::string& chosen() const { return chosen_; }
  void accept() override;
  // Whether the folder at `path` has been read and all of it is in the
  // tree.
  bool listed(const std::string& path) const;
  // Whether rows are still on their way into the tree.
  bool filling() const { return model_->filling(); }

  QTreeView* tree() const { return tree_; }
  QLineEdit* folderField() const { return field_; }
  QLabel* message() const { return message_; }
  QListWidget* places() const { return places_; }
  QPushButton* chooseButton() const { return choose_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  // From a listing's thread: something is posted for the window's thread.
  void listingPosted();

 private:
  using Node = FolderModel::Node;
  // Where the threads post what the dialog does with their outcomes.
  using Mailbox = os::Mailbox<std::function<void(FolderDialog&)>>;
  void onPosted();
  // Runs `work` on a thread of its own and then `done` with its outcome
  // on the window's thread, if the dialog is still there.
  bool startThread(std::function<std::function<void(FolderDialog&)>()> work);
  void listFolder(Node* node);
  void showListing(const std::string& path, FolderModel::Listed listed);
  void fillStep();
  void openFolders(Node* node);
  void select(Node* node);
  void showSelected();
  void openPath(const std::string& path);
  void takeTypedPath(bool choose);
  void goToParent();
  void toggleHidden();
  void readAgain();
  void addPlace(const QString& label, const std::string& path);
  void onSelectionChanged();
  bool eventFilter(QObject* watched, QEvent* event) override;

  FolderModel* model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QListWidget* places_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer fill_timer_;
  QIcon folder_icon_;
  Node* selected_ = nullptr;  // as the user left it; restored when rows come back
  bool changing_ = false;     // the tree changes by the dialog's own hand
  bool rows_above_selection_ = false;
  std::string chosen_;
  std::shared_ptr<Mailbox> mailbox_;
};

}  // namespace qt
