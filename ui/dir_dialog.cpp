#include "ui/dir_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace ui {
namespace {

bool IsInside(const QString& folder, const QString& root) {
  const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
  return f == r || f.startsWith(r.endsWith('/') ? r : r + '/');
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
  const QString& root = request.root_folder;
  if (!request.start_folder.isEmpty() && (root.isEmpty() || IsInside(request.start_folder, root))) {
    dialog.setDirectory(request.start_folder);
  } else if (!root.isEmpty()) {
    dialog.setDirectory(root);
  }
  if (!root.isEmpty()) {
    // Qt's dialog knows no root of its own: a step above the root leads
    // straight back into it.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, root](const QString& dir) {
      if (!IsInside(dir, root)) dialog.setDirectory(root);
    });
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  if (!root.isEmpty() && !IsInside(chosen.first(), root)) return std::nullopt;
  return chosen.first();
}

bool CDirDialog::Browse(QWidget* owner) {
  if (!m_strRootFolder.isEmpty() && !QFileInfo(m_strRootFolder).isDir()) return false;
  FolderRequest request;
  request.owner = owner;
  request.title = m_strTitle.isEmpty() ? QStringLiteral("Open") : m_strTitle;
  request.start_folder = m_strStartFolder;
  request.root_folder = m_strRootFolder;
  std::optional<QString> chosen = chooser_.ChooseFolder(request);
  if (!chosen) return false;
  m_strChosenFolder = *chosen;
  return true;
}

}  // namespace ui
