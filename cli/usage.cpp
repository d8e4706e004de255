#include <cstdio>

#include "cli/commands.h"

namespace cli {

namespace {

constexpr const char* kUsageText =
    "Användning:\n"
    "  vorant-cli list [--orgnr TEXT] [MAPP]   visa mappens eSKD-filer för perioden 201412\n"
    "  vorant-cli adapt FIL...                 skapa Anpassad_FIL av varje FEL-fil\n"
    "  vorant-cli adapt --all [MAPP]           anpassa alla FEL-filer i mappen\n"
    "  vorant-cli default-folder               visa mappen som programmet startar i\n"
    "  vorant-cli --help | --version\n"
    "\n"
    "list skriver en rad per fil: filnamn, organisationsnummer, period och status\n"
    "(OK eller FEL), åtskilda av TAB. \\ TAB LF CR i ett fält skrivs som \\\\ \\t \\n \\r.\n"
    "Slutkod: 0 klart, 1 fel, 2 felaktig användning.\n";

}  // namespace

const char* UsageText() { return kUsageText; }

int UsageError(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "vorant-cli: %s\n", message.c_str());
  std::fputs(kUsageText, stderr);
  return kExitUsage;
}

}  // namespace cli
