#include "app/vorant_app.h"

#include <memory>

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/message_boxes.h"
#include "app/resources.h"
#include "app/vorant_dlg.h"
#include "config/settings_source.h"
#include "eskd/texts.h"
#include "ui/dir_dialog.h"

namespace app {

CVORANTApp::CVORANTApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationVersion(QString::fromUtf8(eskd::kVersionText.data(), static_cast<qsizetype>(eskd::kVersionText.size())));
  setDesktopFileName(QStringLiteral("vorant"));
  setWindowIcon(ProgramIcon());
  // The program speaks Swedish whatever the desktop's language, and so do
  // Qt's own dialogs (the folder chooser's buttons) where the translation
  // is installed ("qt_sv", the only Swedish catalogue Qt 6.4 ships).
  auto* translator = new QTranslator(this);
  if (translator->load(QLocale(QLocale::Swedish, QLocale::Sweden), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(translator);
  }
}

bool CVORANTApp::InitInstance() {
  const std::unique_ptr<config::SettingsSource> settings = config::MakeWinePrefixSource();
  QtMessageBoxes messages;
  ui::QtFolderChooser chooser;
  CVORANTDlg dialog(*settings, messages, chooser);
  dialog.exec();
  return false;
}

}  // namespace app
