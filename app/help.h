// What F1 shows in either dialog.
#pragma once

#include <QString>

namespace app {

QString HelpCaption();
QString HelpText();

}  // namespace app
