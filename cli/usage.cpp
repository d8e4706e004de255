// The usage text, and what a usage error writes.
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "eskd/listing.h"
#include "eskd/summary.h"

namespace cli {

std::string UsageText() {
  const std::string period(eskd::kWantedPeriod);
  return "Användning:\n"
         "  vorant-cli list [--orgnr TEXT] [MAPP]   visa mappens eSKD-filer för perioden " +
         period +
         "\n"
         "  vorant-cli adapt FIL...                 skapa Anpassad_FIL av varje FEL-fil\n"
         "  vorant-cli adapt --all [MAPP]           anpassa alla FEL-filer i mappen\n"
         "  vorant-cli default-folder               visa mappen som programmet startar i\n"
         "  vorant-cli --help | --version\n"
         "\n"
         "Flaggor står före andra argument; -- avslutar dem. --orgnr tar högst " +
         std::to_string(eskd::kFilterMaxChars) +
         " tecken.\n"
         "list skriver en rad per fil: filnamn, organisationsnummer, period och status\n"
         "(OK eller FEL), åtskilda av TAB. \\ TAB LF CR i ett fält skrivs som \\\\ \\t \\n \\r.\n"
         "Slutkod: 0 klart, 1 fel, 2 felaktig användning.\n";
}

int UsageError(const std::string& message) {
  if (!message.empty()) Complain(message);
  Err().Write(UsageText());
  return kExitUsage;
}

}  // namespace cli
