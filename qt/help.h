// What F1 shows in either dialog.
#pragma once

#include <QString>

namespace qt {

QString HelpCaption();
QString HelpText();

}  // namespace qt
