#include "qt/dir_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace qt {
namespace {

// The columns of the chooser's detail view, as Qt's file system model has them.
enum Column { kName = 0, kSize = 1, kType = 2, kDateModified = 3 };

// Only folders are listed, so their size is always empty and their type
// always the same ("Folder", which Qt's Swedish catalogue lacks): those two
// columns say nothing. The date column is as wide as its dates, whose
// format Qt takes from the desktop's language.
void ShowFolderColumns(QFileDialog& dialog) {
  // A platform's own chooser has no such view; it is left as it is.
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  QHeaderView* header = tree->header();
  header->setSectionHidden(kSize, true);
  header->setSectionHidden(kType, true);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(kName, QHeaderView::Stretch);
  header->setSectionResizeMode(kDateModified, QHeaderView::ResizeToContents);
  // Its menu would offer the hidden columns back, as "Show ..." in English.
  header->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace

std::optional<QString> QtFolderChooser::ChooseFolder(const FolderRequest& request) {
  QFileDialog dialog(request.owner, request.title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's Swedish catalogue leaves these in English.
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Leta i:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Katalog:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Visa:"));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Välj"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Avbryt"));
  ShowFolderColumns(dialog);
  if (!request.start_folder.isEmpty()) dialog.setDirectory(request.start_folder);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first();
}

bool CDirDialog::Browse(QWidget* owner) {
  FolderRequest request;
  request.owner = owner;
  request.title = m_strTitle.isEmpty() ? QStringLiteral("Open") : m_strTitle;
  request.start_folder = m_strStartFolder;
  std::optional<QString> chosen = chooser_.ChooseFolder(request);
  if (!chosen) return false;
  m_strChosenFolder = *chosen;
  return true;
}

}  // namespace qt
