#include "qt/help.h"

#include "dialog/help.h"

namespace qt {

QString helpCaption() {
  return QString::fromUtf8(dialog::kHelpCaption.data(),
                           static_cast<qsizetype>(dialog::kHelpCaption.size()));
}

QString helpText() {
  const std::string& text = dialog::HelpText();
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace qt
