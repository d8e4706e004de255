#include "win32/help.h"

#include "dialog/help.h"
#include "win32/text.h"

namespace win32 {

void OnHelp(HWND owner) {
  static bool showing = false;
  if (showing) return;
  showing = true;
  MessageBoxW(owner, Widen(dialog::HelpText()).c_str(), Widen(dialog::kHelpCaption).c_str(),
              MB_OK | MB_ICONINFORMATION);
  showing = false;
}

}  // namespace win32
