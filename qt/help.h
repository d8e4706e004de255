// What F1 shows in either dialog: the help text of dialog/help.h.
#pragma once

#include <QString>

namespace qt {

QString helpCaption();
QString helpText();

}  // namespace qt
