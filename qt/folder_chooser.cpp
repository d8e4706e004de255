#include "qt/folder_chooser.h"

namespace qt {

std::optional<std::string> askForFolder(FolderChooser& chooser, QWidget* owner,
                                        const QString& title, const std::string& start) {
  FolderRequest request;
  request.owner = owner;
  request.title = title.isEmpty() ? QStringLiteral("Open") : title;
  request.start_folder = start;
  return chooser.chooseFolder(request);
}

}  // namespace qt
