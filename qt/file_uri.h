// The local path that a "file:" URI names, as bytes. Choosers in other
// processes hand folders back as URIs; a name that is not UTF-8 travels
// percent-encoded byte by byte, and only decoding the bytes by hand keeps it
// (QUrl::toLocalFile decodes to text and loses such bytes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qt {

// The path of a "file://" URI on this host (no host, or "localhost"),
// percent-decoded byte by byte; nothing when `uri` names no local path or
// encodes what no path holds (a NUL, an escaped "/", a broken escape).
std::optional<std::string> localPathOfFileUri(std::string_view uri);

}  // namespace qt
