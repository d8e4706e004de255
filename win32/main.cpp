// vorant.exe: the main dialog, run once; the program ends when it closes.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "config/settings_source.h"
#include "dialog/program_end.h"
#include "win32/main_dialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::unique_ptr<config::SettingsSource> settings = config::MakeSystemSettingsSource();
  win32::MainDialog dialog(*settings);
  dialog.Run();
  return dialog::EndAfterWindow(0);
}
