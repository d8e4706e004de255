// The program's pixel numbers (column widths, icon sizes) are pixels of a
// 96-DPI screen. vorant.exe tells Windows it scales itself (its manifest),
// so each is scaled here to the DPI of the window it is used in, and again
// when the window moves to a screen of another DPI.
//
// The functions that know a window's own DPI came with Windows 8.1 and 10;
// they are looked up when first needed, so that the program still starts on
// Windows 7, where every window has the system's DPI.
#pragma once

#include <windows.h>

namespace win32 {

// The DPI that the program's own pixel numbers are written for.
inline constexpr UINT kDesignDpi = 96;

// `pixels` at 96 DPI, as many pixels at `dpi`.
inline int ScaleToDpi(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

// The DPI of the screen `hwnd` is shown on, as the window sees it.
UINT DpiOfWindow(HWND hwnd);

// GetSystemMetrics' value `index` (SM_CXICON...) at `dpi`.
int SystemMetricForDpi(int index, UINT dpi);

// AdjustWindowRectEx at `dpi`: the frame's size is that of the DPI.
BOOL AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

// A dialog's DPI and what the program keeps for it: the window's large and
// small icon at the system's sizes for the DPI, and on Windows where the
// dialog manager does not scale a dialog when its DPI changes, the font.
class DialogDpi {
 public:
  DialogDpi() = default;
  DialogDpi(const DialogDpi&) = delete;
  DialogDpi& operator=(const DialogDpi&) = delete;
  ~DialogDpi();

  // At WM_INITDIALOG: takes the dialog's DPI and sets its icons, icon
  // `iconId` of the program's resources.
  void Init(HWND dialog, int iconId);
  UINT Dpi() const { return dpi_; }
  HICON BigIcon() const { return big_; }

  // WM_DPICHANGED: the icons for the new DPI; the window takes the
  // rectangle Windows suggests. TRUE when the dialog was scaled here, FALSE
  // when the dialog manager scales it (per-monitor v2), which the dialog
  // procedure then leaves the message to.
  BOOL OnDpiChanged(WPARAM wParam, LPARAM lParam);

 private:
  void LoadIcons();
  // Per-monitor v1 (Windows 8.1, Windows 10 before 1703): the dialog
  // itself moves its controls and gives them a font of the new size.
  void ScaleControls(UINT from, UINT to, const RECT& suggested);

  HWND hwnd_ = nullptr;
  int icon_id_ = 0;
  UINT dpi_ = kDesignDpi;
  HICON big_ = nullptr;
  HICON small_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace win32
