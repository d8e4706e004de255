// The program's own pictures, built into it.
#pragma once

#include <QIcon>

namespace qt {

// The program's icon in all its sizes (16, 32, 48 and 256 pixels).
QIcon ProgramIcon();

}  // namespace qt
