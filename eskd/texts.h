// Texts that the dialog and the command-line tool share, as UTF-8.
#pragma once

#include <string_view>

#include "version.h"

namespace eskd {

inline constexpr std::string_view kVersionText = VORANT_VERSION_STRING;

// The status cell of a row.
inline constexpr std::string_view kStatusOk = "OK";
inline constexpr std::string_view kStatusFel = "FEL";

}  // namespace eskd
