// Names that Windows would take for something other than a file of that
// name. The rule is pure logic over the bytes of a UTF-8 name or path, so
// it is tested on every system; only the Windows build applies it.
//
// Windows reads ":" in a name as the start of a data stream of the file
// before it ("f.xml:x" is a hidden part of f.xml), "C:f.xml" as f.xml in
// whatever folder drive C's current folder is, and the old device names
// as the devices, in any folder and with any extension: "CON", "nul.xml",
// "Com1.tar.gz", also with spaces before the extension or dots and spaces
// at the end ("NUL .xml", "con."), which the system drops.
#pragma once

#include <string_view>

#include "os/os.h"

namespace os {

// Why Windows would take `name`, one name of a folder's entry, for
// something else: kErrStreamName or kErrDeviceName, without a path (the
// caller knows where the name stands); ok when it takes it for a file of
// that name.
Error WindowsNameRefusal(std::string_view name);

// The same for every name of `path`, and kErrDriveRelative for a drive
// letter that no separator follows; the error names `path`. A path in the
// device namespace ("\\.\COM1") is a device; one in the "\\?\" form is
// judged by the path after its prefix.
Error WindowsPathRefusal(std::string_view path);

}  // namespace os
