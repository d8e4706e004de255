// Texts that the dialog and the command-line tool share, as UTF-8.
#pragma once

#include <string_view>

namespace eskd {

inline constexpr std::string_view kCaption =
    "Anpassa filer för elektronisk skattedeklaration (eSKD)";

inline constexpr std::string_view kVersionText = VORANT_VERSION;

}  // namespace eskd
