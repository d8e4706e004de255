// Modal message boxes, behind a seam so that tests see what would be shown
// instead of waiting for a click.
#pragma once

#include <QString>

class QWidget;

namespace app {

enum class MessageIcon { kNone, kInformation };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows `text` in a box owned by `owner` with one OK button and returns
  // when the user has closed it.
  virtual void Show(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) = 0;
};

class QtMessageBoxes : public MessageBoxes {
 public:
  void Show(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) override;
};

}  // namespace app
