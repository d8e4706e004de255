#include "qt/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "dialog/templates.h"
#include "qt/dialog_units.h"
#include "qt/resources.h"

namespace qt {

AboutDialog::AboutDialog(QWidget* parent) : ProgramDialog(parent) {
  setWindowTitle(QString::fromUtf8(ABOUT_CAPTION));
  const DialogUnits du = DialogUnits::forFont(font());

  // Placed as template 100 in dialog/templates.h places its controls.
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setGeometry(du.rect(ABOUT_ICON_RECT));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  icon->setPixmap(programIcon().pixmap(32, 32));

  auto* version = new QLabel(QString::fromUtf8(ABOUT_VERSION_TEXT), this);
  version->setObjectName(QStringLiteral("version"));
  version->setTextFormat(Qt::PlainText);
  version->setGeometry(du.rect(ABOUT_VERSION_RECT));

  auto* copyright = new QLabel(QString::fromUtf8(ABOUT_COPYRIGHT_TEXT), this);
  copyright->setObjectName(QStringLiteral("copyright"));
  copyright->setTextFormat(Qt::PlainText);
  copyright->setGeometry(du.rect(ABOUT_COPYRIGHT_RECT));

  auto* ok = new QPushButton(QString::fromUtf8(ABOUT_OK_TEXT), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setGeometry(du.rect(ABOUT_OK_RECT));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  setFixedSize(du.size(ABOUT_SIZE));
  ok->setFocus();
}

}  // namespace qt
