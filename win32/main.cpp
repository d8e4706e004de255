// vorant.exe: the main dialog, run once; the program ends when it closes.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>

#include "config/settings_source.h"
#include "dialog/sequence.h"
#include "win32/dir_dialog.h"
#include "win32/vorant_dlg.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::unique_ptr<config::SettingsSource> settings = config::MakeSystemSettingsSource();
  win32::CVORANTDlg dialog(*settings);
  dialog.DoModal();
  // The window has gone. A read, or a look at the chooser's start folder,
  // that a share which has gone away keeps blocked is not waited for: they
  // only read, and every copy was finished.
  if (dialog::ThreadsInFlight() > 0 || win32::ChooserThreadsInFlight() > 0) std::_Exit(0);
  return 0;
}
