#include "app/message_boxes.h"

#include <QMessageBox>

namespace app {

void QtMessageBoxes::Show(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::kInformation ? QMessageBox::Information : QMessageBox::NoIcon,
                  caption, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace app
