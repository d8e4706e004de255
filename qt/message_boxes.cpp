#include "qt/message_boxes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

#include "qt/program_window.h"

namespace qt {

QStringList breakLines(const QString& text, const QFont& font, int max_width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const qsizetype first = lines.size();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(max_width);
      lines << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (lines.size() == first) lines << QString();
    // A break at a space leaves the space at the end of the line before,
    // where it would only widen the box.
    for (qsizetype i = first; i + 1 < lines.size(); ++i) {
      while (lines[i].endsWith(QLatin1Char(' '))) lines[i].chop(1);
    }
  }
  return lines;
}

void QtMessageBoxes::show(QWidget* owner, const QString& caption, const QString& text,
                          MessageIcon icon) {
  // Qt's own message box wraps every line longer than about 500 pixels at
  // its spaces and cuts a word that is wider still; a long file name then
  // shows only in part. This box grows with its text instead.
  QDialog box(owner, kWindowFrame);
  box.setWindowTitle(caption);
  box.setModal(true);
  QStyle* style = box.style();
  auto* layout = new QGridLayout(&box);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  const int spacing = style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &box);
  layout->setHorizontalSpacing(2 * spacing);

  int icon_width = 0;
  if (icon == MessageIcon::kInformation) {
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    auto* picture = new QLabel(&box);
    picture->setObjectName(QStringLiteral("icon"));
    picture->setPixmap(style->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, &box)
                           .pixmap(QSize(size, size), box.devicePixelRatio()));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(picture, 0, 0);
    icon_width = size + layout->horizontalSpacing();
  }

  auto* label = new QLabel(&box);
  label->setObjectName(QStringLiteral("text"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label, 0, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  buttons->setCenterButtons(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons, 1, 0, 1, 2);

  // The text may take the screen's whole width but for the box's own
  // margins, the icon and a window frame.
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  const QMargins margins = layout->contentsMargins();
  const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box) + 16;
  const int max_width =
      screen->availableGeometry().width() - margins.left() - margins.right() - icon_width - frame;
  label->setText(breakLines(text, label->font(), max_width).join(QLatin1Char('\n')));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons->button(QDialogButtonBox::Ok)->setFocus();
  box.exec();
}

}  // namespace qt
