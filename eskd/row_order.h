// The order of the rows of the file list: ascending by file name, as the
// platform's list control orders them. Everyone who orders rows uses this.
#pragma once

#include <string_view>
#include <vector>

#include "eskd/listing.h"

namespace eskd {

// The plain order, for the C locale: ascending by name with ASCII letters
// compared without regard to case, ties broken byte by byte.
bool RowNameLess(std::string_view a, std::string_view b);

// Puts rows in list order: the user's collation without regard to case
// (text/collate.h), names it finds equal in the plain order; in the C
// locale the plain order alone.
void SortRows(std::vector<FileRow>& rows);

}  // namespace eskd
