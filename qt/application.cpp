#include "qt/application.h"

#include <memory>

#include "config/settings_source.h"
#include "dialog/program_end.h"
#include "eskd/texts.h"
#include "qt/choose_chooser.h"
#include "qt/folder_dialog.h"
#include "qt/main_dialog.h"
#include "qt/message_boxes.h"
#include "qt/qt_swedish.h"
#include "qt/resources.h"

namespace qt {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationVersion(QString::fromUtf8(eskd::kVersionText.data(),
                                          static_cast<qsizetype>(eskd::kVersionText.size())));
  setDesktopFileName(QStringLiteral("vorant"));
  setWindowIcon(programIcon());
  // The program speaks Swedish whatever the desktop's language, and so do
  // Qt's own texts (the menus of the text fields) where the translation is
  // installed.
  auto* translator = new qt::QtSwedish(this);
  if (translator->loadCatalogue()) installTranslator(translator);
}

int Application::run() {
  const std::unique_ptr<config::SettingsSource> settings = config::MakeWinePrefixSource();
  QtMessageBoxes messages;
  // "Bläddra..." opens the desktop's chooser where it has one that can
  // open at the current folder, else the program's own.
  QtFolderChooser own;
  const std::unique_ptr<FolderChooser> chooser = makeFolderChooser(own);
  MainDialog dialog(*settings, messages, *chooser);
  dialog.exec();
  return dialog::EndAfterWindow(0);
}

}  // namespace qt
