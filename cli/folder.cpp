// The folder a command works on.
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "config/default_folder.h"
#include "os/os.h"

namespace cli {

std::string DefaultFolder() { return config::DefaultFolder(*config::MakeSystemSettingsSource()); }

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

}  // namespace cli
