// vorant.exe: the main dialog, run once; the program ends when it closes.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>
#include <memory>

#include "config/settings_source.h"
#include "dialog/sequence.h"
#include "win32/vorant_dlg.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // The shell's folder chooser needs COM on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  const std::unique_ptr<config::SettingsSource> settings = config::MakeSystemSettingsSource();
  win32::CVORANTDlg dialog(*settings);
  dialog.DoModal();
  // The window has gone. A read that a share which has gone away keeps
  // blocked is not waited for: it only reads, and every copy was finished.
  if (dialog::ThreadsInFlight() > 0) std::_Exit(0);

  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
