// Modal message boxes, behind a seam so that tests see what would be shown
// instead of waiting for a click.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include "dialog/behaviour.h"

class QWidget;

namespace qt {

using dialog::MessageIcon;

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows `text` in a box owned by `owner` with one OK button and returns
  // when the user has closed it.
  virtual void show(QWidget* owner, const QString& caption, const QString& text,
                    MessageIcon icon) = 0;
};

// The box on Qt widgets. Each line of the text stays one line as long as
// the screen is wide enough for it, so a file name is always seen whole.
class QtMessageBoxes : public MessageBoxes {
 public:
  void show(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) override;
};

// The lines of `text` in `font` when no line may be wider than `max_width`
// pixels: each line of the text as it is when it fits; a longer one is
// broken at spaces, and inside a word only where that word alone is wider.
QStringList breakLines(const QString& text, const QFont& font, int max_width);

}  // namespace qt
