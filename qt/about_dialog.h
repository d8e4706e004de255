// The About box: the program's icon, name and version, and one OK button.
#pragma once

#include <QDialog>

namespace qt {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 signals:
  // F1 was pressed in the box.
  void helpRequested();
};

}  // namespace qt
