#include "cli/commands.h"

namespace cli {

int AdaptCommand(const std::vector<std::string>&) {
  return UsageError("adapt finns inte ännu");
}

}  // namespace cli
