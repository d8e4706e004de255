#include "qt/about_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "dialog/templates.h"
#include "qt/dialog_units.h"
#include "qt/resources.h"

namespace qt {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8(ABOUT_CAPTION));
  setFont(DialogFont());
  const DialogUnits du = DialogUnits::ForFont(font());

  // Placed as template 100 in dialog/templates.h places its controls.
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setGeometry(du.Rect(ABOUT_ICON_RECT));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  icon->setPixmap(ProgramIcon().pixmap(32, 32));

  auto* version = new QLabel(QString::fromUtf8(ABOUT_VERSION_TEXT), this);
  version->setObjectName(QStringLiteral("version"));
  version->setTextFormat(Qt::PlainText);
  version->setGeometry(du.Rect(ABOUT_VERSION_RECT));

  auto* copyright = new QLabel(QString::fromUtf8(ABOUT_COPYRIGHT_TEXT), this);
  copyright->setObjectName(QStringLiteral("copyright"));
  copyright->setTextFormat(Qt::PlainText);
  copyright->setGeometry(du.Rect(ABOUT_COPYRIGHT_RECT));

  auto* ok = new QPushButton(QString::fromUtf8(ABOUT_OK_TEXT), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setGeometry(du.Rect(ABOUT_OK_RECT));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  setFixedSize(du.Size(ABOUT_SIZE));
  ok->setFocus();
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    emit HelpRequested();
    return;
  }
  // Alt+F4 closes as Escape does, also where no window manager takes it.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qt
