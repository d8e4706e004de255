#include "qt/qt_swedish.h"

#include <string_view>

#include <QLibraryInfo>
#include <QLocale>

namespace qt {
namespace {

struct Sibling {
  std::string_view context, missing;
  const char* present;
};

constexpr Sibling kSiblings[] = {
    {"QFileSystemModel", "Computer", "My Computer"},
    {"QFileDialog", "&New Folder", "New Folder"},
};

}  // namespace

bool QtSwedish::loadCatalogue() {
  // "qt_sv" is the only Swedish catalogue Qt 6.4 ships.
  return QTranslator::load(QLocale(QLocale::Swedish, QLocale::Sweden), QStringLiteral("qt"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString QtSwedish::translate(const char* context, const char* source_text,
                             const char* disambiguation, int n) const {
  if (context && source_text) {
    for (const Sibling& s : kSiblings) {
      if (s.context == context && s.missing == source_text) {
        return QTranslator::translate(context, s.present, disambiguation, n);
      }
    }
  }
  return QTranslator::translate(context, source_text, disambiguation, n);
}

}  // namespace qt
