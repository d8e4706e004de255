#include "qt/about_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "qt/dialog_units.h"
#include "qt/resources.h"

namespace qt {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Om Anpassa filer för elektonisk skattedeklaration (eSKD)"));
  setFont(DialogFont());
  const DialogUnits du = DialogUnits::ForFont(font());

  auto* icon = new QLabel(this);
  const QRect icon_rect = du.Rect(11, 17, 21, 20);
  icon->setGeometry(icon_rect);
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  icon->setPixmap(ProgramIcon().pixmap(32, 32));

  auto* version = new QLabel(QStringLiteral("VORANT Version 1.0"), this);
  version->setTextFormat(Qt::PlainText);
  version->setGeometry(du.Rect(40, 10, 119, 8));

  auto* copyright = new QLabel(QStringLiteral("Copyright © 2026 VORANT-utvecklarna"), this);
  copyright->setTextFormat(Qt::PlainText);
  copyright->setGeometry(du.Rect(40, 25, 194, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(du.Rect(218, 7, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  setFixedSize(du.Size(275, 54));
  ok->setFocus();
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    emit HelpRequested();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qt
