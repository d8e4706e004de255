#include "qt/resources.h"

#include <QIcon>

// The icons live in a resource library; naming its initialiser here makes
// the linker keep it.
static void InitResources() { Q_INIT_RESOURCE(vorant); }

namespace qt {

QIcon programIcon() {
  static const bool initialised = (InitResources(), true);
  (void)initialised;
  // Drawn from the SVG, sharp at every size and screen scale, where Qt's
  // SVG icon engine is installed; else the pictures drawn for four sizes.
  QIcon svg(QStringLiteral(":/vorant/vorant.svg"));
  if (!svg.isNull() && !svg.pixmap(QSize(16, 16)).isNull()) return svg;
  QIcon icon;
  for (int size : {16, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/vorant/icons/vorant-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace qt
