// Qt's own Swedish catalogue, for the texts Qt itself shows (the menus of
// the text fields, and of Qt's file dialog, should it be shown).
#pragma once

#include <QTranslator>

namespace qt {

class QtSwedish : public QTranslator {
  Q_OBJECT

 public:
  using QTranslator::QTranslator;

  // Loads the catalogue from Qt's translations folder; false when it is
  // not installed.
  bool loadCatalogue();

  // A few texts that the folder chooser shows are missing from the
  // catalogue, while the same thing is there under a sibling text: the top
  // of the file system is "Min dator" where Qt calls it "My Computer" (on
  // Windows) but has no Swedish for "Computer" (elsewhere); the menu item
  // "&New Folder" lacks what the folder it makes, "New Folder", has. Those
  // take the sibling's Swedish; everything else is the catalogue's.
  QString translate(const char* context, const char* source_text,
                    const char* disambiguation = nullptr, int n = -1) const override;
};

}  // namespace qt
