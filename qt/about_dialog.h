// The About box: the program's icon, name and version, and one OK button.
#pragma once

#include "qt/program_window.h"

namespace qt {

class AboutDialog : public ProgramDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace qt
