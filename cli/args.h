// The one argument splitter of vorant-cli: options come first, "--" ends
// them, and every word after the options is an operand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

struct OptionSpec {
  std::string_view name;  // "--orgnr"
  bool takes_value;
};

struct SplitArgs {
  std::vector<std::pair<std::string, std::string>> options;  // name, value
  std::vector<std::string> operands;

  bool Has(std::string_view name) const;
  const std::string* Value(std::string_view name) const;  // the last given
};

// The arguments split by `known`; nothing on a usage error, whose text is
// then in `problem`.
std::optional<SplitArgs> Split(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& known, std::string& problem);

}  // namespace cli
