#include "qt/vorant_app.h"

#include <cstdlib>
#include <memory>

#include "config/settings_source.h"
#include "dialog/sequence.h"
#include "eskd/texts.h"
#include "qt/dir_dialog.h"
#include "qt/message_boxes.h"
#include "qt/qt_swedish.h"
#include "qt/resources.h"
#include "qt/vorant_dlg.h"

namespace qt {

CVORANTApp::CVORANTApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationVersion(QString::fromUtf8(eskd::kVersionText.data(),
                                          static_cast<qsizetype>(eskd::kVersionText.size())));
  setDesktopFileName(QStringLiteral("vorant"));
  setWindowIcon(ProgramIcon());
  // The program speaks Swedish whatever the desktop's language, and so do
  // Qt's own texts (the menus of the text fields) where the translation is
  // installed.
  auto* translator = new qt::QtSwedish(this);
  if (translator->Load()) installTranslator(translator);
}

bool CVORANTApp::InitInstance() {
  const std::unique_ptr<config::SettingsSource> settings = config::MakeWinePrefixSource();
  QtMessageBoxes messages;
  qt::QtFolderChooser chooser;
  CVORANTDlg dialog(*settings, messages, chooser);
  dialog.exec();
  // The window has gone. A read, or a listing of the folder chooser, that
  // a share which has gone away keeps blocked is not waited for: it only
  // reads, and every copy was finished.
  if (dialog::ThreadsInFlight() > 0 || qt::FolderListingsInFlight() > 0) std::_Exit(0);
  return false;
}

}  // namespace qt
