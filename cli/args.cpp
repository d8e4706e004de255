#include "cli/args.h"

#include <cstddef>

namespace cli {

bool SplitArgs::Has(std::string_view name) const { return Value(name) != nullptr; }

const std::string* SplitArgs::Value(std::string_view name) const {
  const std::string* value = nullptr;
  for (const auto& [option, v] : options) {
    if (option == name) value = &v;
  }
  return value;
}

std::optional<SplitArgs> Split(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& known, std::string& problem) {
  SplitArgs split;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    // "-" alone is an operand, as is every word that is no option.
    if (a.size() < 2 || a[0] != '-') break;
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& k : known) {
      if (a == k.name) spec = &k;
    }
    if (!spec) {
      problem = "okänd flagga: " + a;
      return std::nullopt;
    }
    if (spec->takes_value && i + 1 == args.size()) {
      problem = a + " kräver ett värde";
      return std::nullopt;
    }
    split.options.emplace_back(a, spec->takes_value ? args[++i] : std::string());
  }
  split.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return split;
}

}  // namespace cli
