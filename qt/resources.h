// The program's own pictures, built into it.
#pragma once

#include <QIcon>

namespace qt {

// The program's icon: from its SVG where Qt can draw SVG icons, else in
// the four sizes drawn for it (16, 32, 48 and 256 pixels).
QIcon programIcon();

}  // namespace qt
