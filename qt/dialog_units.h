// Dialog units: the dialogs are laid out in units of their font, so that
// they keep their proportions at every font size. Across, one unit is a
// quarter of the font's average character width; down, an eighth of its
// height.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace qt {

struct DialogUnits {
  int char_width = 0;   // average character width in pixels
  int char_height = 0;  // character height in pixels

  // The units of `font`. The average width is that of the 52 Latin letters,
  // as dialog layouts have always measured it.
  static DialogUnits forFont(const QFont& font);

  int x(int units) const;  // rounded to the nearest pixel, halves away from zero
  int y(int units) const;
  QRect rect(int left, int top, int width, int height) const;  // a control's place
  // A window's client size.
  QSize size(int width, int height) const;
};

// The dialogs' font: 8-point "MS Sans Serif" where it is installed, else
// the desktop's own font at 8 points.
QFont dialogFont();

}  // namespace qt
