// The folder chooser behind "&Bläddra...": asked with a title and a start
// folder, it gives back the folder the user confirmed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QHash>
#include <QString>

#include "qt/folder_chooser.h"

class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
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
// are listed on a thread of their own when it is opened, and shown when
// the listing has answered. The start folder and the folders above it
// show at once, taken from its path, before anything has been read, so
// the chooser opens and closes at once also on a share that has gone away;
// a folder that a listing does not find is taken out again. "Välj" takes
// the selected folder as it is: a folder that cannot be checked is taken
// as chosen, and the read that follows reports what it finds.
//
// Threads: the dialog belongs to the window's thread. Listing threads
// touch only their own Listing and the Mailbox they share with it, and
// are never waited for (folderListingsInFlight).
class FolderDialog : public QDialog {
  Q_OBJECT

 public:
  FolderDialog(const FolderRequest& request);
  ~FolderDialog() override;

  // The selected folder's path; empty when none is selected.
  QString selectedFolder() const;
  // The folder selected when "Välj" was pressed.
  const QString& chosen() const { return chosen_; }
  void accept() override;
  // Whether the listing of `path` has answered.
  bool listed(const QString& path) const;

  QTreeView* tree() const { return tree_; }
  QLineEdit* folderField() const { return field_; }
  QPushButton* chooseButton() const { return choose_; }
  QPushButton* cancelButton() const { return cancel_; }

  struct Listing;
  struct Mailbox;

 private:
  Q_INVOKABLE void onListed();
  QStandardItem* addFolder(QStandardItem* parent, const QString& name, const QString& path);
  void listFolder(QStandardItem* item);
  void showListing(const Listing& listing);
  void onSelectionChanged();

  QStandardItemModel* model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QLineEdit* field_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QHash<QString, QStandardItem*> items_;  // by path
  QString chosen_;
  std::shared_ptr<Mailbox> mailbox_;
};

// Listings of folder choosers that have not answered yet. After the
// window has gone, a program with some left ends its process at once:
// they only read.
int folderListingsInFlight();

}  // namespace qt
