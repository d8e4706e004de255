#include "qt/help.h"

namespace qt {

QString HelpCaption() { return QStringLiteral("Hjälp – VORANT"); }

QString HelpText() {
  return QStringLiteral(
      "VORANT visar eSKD-filerna (momsdeklarationer för perioden 201412) i en mapp. "
      "Status OK betyder att filen har eSKD version 6.0 och kan laddas upp. "
      "Status FEL betyder att filen fortfarande har version 3.0 och behöver anpassas.\n"
      "\n"
      "Så anpassar du en fil:\n"
      "1. Klicka på Bläddra... och välj mappen med eSKD-filerna.\n"
      "2. Skriv vid behov början av ett organisationsnummer för att korta listan.\n"
      "3. Markera en fil med status FEL.\n"
      "4. Klicka på Anpassa eSKD-fil.\n"
      "\n"
      "En kopia med namnet Anpassad_<filnamn> skapas i samma mapp och visas i listan "
      "med status OK. Ladda upp kopian på Skatteverkets webbplats. "
      "Originalfilen ändras inte.");
}

}  // namespace qt
