#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "eskd/listing.h"
#include "eskd/summary.h"
#include "eskd/texts.h"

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

std::string Failure(const os::Error& error) {
  return Shown(error.path, Err()) + " (" + error.Text() + ")";
}

std::optional<std::string> ResolveFolder(const std::optional<std::string>& given) {
  std::string folder = given ? *given : DefaultFolder();
  os::Result<os::FileInfo> info = os::PathInfo(folder);
  if (!info) {
    const os::Error& error = info.error();
    Complain((error.code == os::kErrNotFound ? "mappen finns inte: " : "kan inte läsa mappen: ") +
             Failure(error));
    return std::nullopt;
  }
  if (info->kind != os::Kind::kFolder) {
    Complain("inte en mapp: " + Shown(folder, Err()));
    return std::nullopt;
  }
  return folder;
}

int Run(const std::vector<std::string>& all) {
  if (all.empty()) return UsageError("ange ett kommando");
  const std::string& command = all.front();
  const std::vector<std::string> args(all.begin() + 1, all.end());
  if (command == "--help" || command == "-h" || command == "--version") {
    if (!args.empty()) return UsageError(command + " tar inga argument");
    if (command == "--version") {
      Out().Write("vorant-cli " + std::string(eskd::kVersionText) + "\n");
    } else {
      Out().Write(UsageText());
    }
    return kExitOk;
  }
  if (command == "list") return ListCommand(args);
  if (command == "adapt") return AdaptCommand(args);
  if (command == "default-folder") return DefaultFolderCommand(args);
  return UsageError("okänt kommando: " + command);
}

}  // namespace cli
