#include "qt/qt_windows1252.h"

#include "text/windows1252.h"

namespace qt {

QString decodeWindows1252(std::string_view bytes) {
  // Every character of the code page lies in the Basic Multilingual Plane:
  // one byte, one UTF-16 unit.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char b : bytes) {
    *out++ = QChar(static_cast<char16_t>(text::Cp1252ToCodePoint(static_cast<unsigned char>(b))));
  }
  return text;
}

}  // namespace qt
