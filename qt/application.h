// The application object: starts the tool, runs the main dialog and ends
// the program when the dialog closes.
#pragma once

#include <QApplication>

namespace qt {

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);

  // Runs the main dialog to its end; the program's exit code.
  int run();
};

}  // namespace qt
