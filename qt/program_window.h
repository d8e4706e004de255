// What every window of the program shares: its frame (a title with the
// system menu and a close button, nothing to minimise or maximise it with,
// since every window keeps its size), and for the program's own dialogs the
// dialog font and the keys they take from any of their controls.
#pragma once

#include <QDialog>

namespace qt {

inline constexpr Qt::WindowFlags kWindowFrame = Qt::Dialog | Qt::CustomizeWindowHint |
                                                Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                Qt::WindowCloseButtonHint;

// The main dialog and the About box: F1 asks for the help, and Alt+F4
// closes the window as Escape does, also where no window manager takes it.
class ProgramDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ProgramDialog(QWidget* parent);

 signals:
  // F1 was pressed in the window.
  void helpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace qt
