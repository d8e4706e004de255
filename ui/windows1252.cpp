#include "ui/windows1252.h"

#include "os/windows1252.h"

namespace ui {

QString DecodeWindows1252(std::string_view bytes) {
  // Every character of the code page lies in the Basic Multilingual Plane:
  // one byte, one UTF-16 unit.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char b : bytes) {
    *out++ = QChar(static_cast<char16_t>(os::Cp1252ToCodePoint(static_cast<unsigned char>(b))));
  }
  return text;
}

}  // namespace ui
