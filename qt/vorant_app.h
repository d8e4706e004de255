// The application object: starts the tool, runs the main dialog and ends
// the program when the dialog closes.
#pragma once

#include <QApplication>

namespace qt {

class CVORANTApp : public QApplication {
  Q_OBJECT

 public:
  CVORANTApp(int& argc, char** argv);

  // Runs the main dialog to its end. Always false: there is nothing left
  // to run once the dialog has closed.
  bool InitInstance();
};

}  // namespace qt
