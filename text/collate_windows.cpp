#include "text/collate.h"

#include <windows.h>

#include "text/windows1252.h"

namespace text {

bool CollationIsPlain() { return false; }

CollationKey::CollationKey(std::string_view name) {
  const std::u16string wide = Utf8ToUtf16(name);
  text_.assign(wide.begin(), wide.end());
}

int Compare(const CollationKey& a, const CollationKey& b) {
  // The list view with LVS_SORTASCENDING orders its rows by this very
  // comparison: CompareStringEx in the thread's locale, case ignored.
  return lstrcmpiW(a.text_.c_str(), b.text_.c_str());
}

}  // namespace text
