#include "qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace qt {
namespace {

int Scale(int units, int base, int divisor) {
  const long long product = static_cast<long long>(units) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

DialogUnits DialogUnits::forFont(const QFont& font) {
  const QFontMetrics metrics(font);
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int letters = metrics.horizontalAdvance(kLetters);
  return {(letters / 26 + 1) / 2, metrics.height()};
}

int DialogUnits::x(int units) const { return Scale(units, char_width, 4); }
int DialogUnits::y(int units) const { return Scale(units, char_height, 8); }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
  // Both edges are converted, as a template's rectangles are, so that
  // neighbouring controls meet without a gap from rounding.
  return {x(left), y(top), x(left + width) - x(left), y(top + height) - y(top)};
}

QSize DialogUnits::size(int width, int height) const { return {x(width), y(height)}; }

QFont dialogFont() {
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) == 0) return font;
  font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(8);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

}  // namespace qt
