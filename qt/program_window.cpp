#include "qt/program_window.h"

#include <QKeyEvent>

#include "qt/dialog_units.h"

namespace qt {

ProgramDialog::ProgramDialog(QWidget* parent) : QDialog(parent, kWindowFrame) {
  setFont(dialogFont());
}

void ProgramDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    emit helpRequested();
    return;
  }
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qt
