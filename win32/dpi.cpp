#include "win32/dpi.h"

namespace win32 {
namespace {

// A function of a system DLL that older Windows lack, or nullptr there.
template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HMODULE User32() { return GetModuleHandleW(L"user32.dll"); }

// Windows 8.1's per-monitor DPI lives in shcore.dll, which Windows 7 does
// not have; loaded from the system folder only.
HMODULE Shcore() {
  static const HMODULE module =
      LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

// The DPI every window had before per-monitor DPI: the screen's.
UINT SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

// Per-monitor v2 (Windows 10 1703 on): the dialog manager then scales a
// dialog itself when its DPI changes, fonts and controls.
bool DialogManagerScales(HWND dialog) {
  using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
  using AreEqual = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
  static const auto get = Lookup<GetContext>(User32(), "GetWindowDpiAwarenessContext");
  static const auto equal = Lookup<AreEqual>(User32(), "AreDpiAwarenessContextsEqual");
  return get && equal && equal(get(dialog), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

// The value for `dpi` of a length that is `value` at `from`.
LONG Rescale(LONG value, UINT from, UINT to) {
  return MulDiv(value, static_cast<int>(to), static_cast<int>(from));
}

}  // namespace

UINT DpiOfWindow(HWND hwnd) {
  using ForWindow = UINT(WINAPI*)(HWND);
  static const auto forWindow = Lookup<ForWindow>(User32(), "GetDpiForWindow");
  if (forWindow) {
    if (const UINT dpi = forWindow(hwnd)) return dpi;
  }
  // MDT_EFFECTIVE_DPI is 0.
  using ForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto forMonitor = Lookup<ForMonitor>(Shcore(), "GetDpiForMonitor");
  UINT x = 0;
  UINT y = 0;
  if (forMonitor &&
      SUCCEEDED(forMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y) {
    return y;
  }
  return SystemDpi();
}

int SystemMetricForDpi(int index, UINT dpi) {
  using ForDpi = int(WINAPI*)(int, UINT);
  static const auto forDpi = Lookup<ForDpi>(User32(), "GetSystemMetricsForDpi");
  if (forDpi) return forDpi(index, dpi);
  // Before Windows 10 1607 the metrics are those of the system's DPI.
  return Rescale(GetSystemMetrics(index), SystemDpi(), dpi);
}

BOOL AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
  using ForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto forDpi = Lookup<ForDpi>(User32(), "AdjustWindowRectExForDpi");
  if (forDpi) return forDpi(&rect, style, FALSE, exStyle, dpi);
  return AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

DialogDpi::~DialogDpi() {
  // The window is gone by now, and with it its use of the icons and font.
  if (big_) DestroyIcon(big_);
  if (small_) DestroyIcon(small_);
  if (font_) DeleteObject(font_);
}

void DialogDpi::Init(HWND dialog, int iconId) {
  hwnd_ = dialog;
  icon_id_ = iconId;
  dpi_ = DpiOfWindow(dialog);
  LoadIcons();
}

void DialogDpi::LoadIcons() {
  // The icon file holds images from 16 to 256 pixels: the system picks the
  // one of the size asked for, or scales the nearest larger one down.
  const auto load = [this](int width, int height) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_id_),
                                         IMAGE_ICON, SystemMetricForDpi(width, dpi_),
                                         SystemMetricForDpi(height, dpi_), LR_DEFAULTCOLOR));
  };
  const HICON big = load(SM_CXICON, SM_CYICON);
  const HICON small = load(SM_CXSMICON, SM_CYSMICON);
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  // The window no longer shows the icons of before.
  if (big_) DestroyIcon(big_);
  if (small_) DestroyIcon(small_);
  big_ = big;
  small_ = small;
}

BOOL DialogDpi::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const UINT from = dpi_;
  dpi_ = HIWORD(wParam);
  LoadIcons();
  if (DialogManagerScales(hwnd_) || from == dpi_ || from == 0) return FALSE;
  ScaleControls(from, dpi_, *reinterpret_cast<const RECT*>(lParam));
  return TRUE;
}

void DialogDpi::ScaleControls(UINT from, UINT to, const RECT& suggested) {
  // The dialog's font at the new size: the template's font, scaled.
  HFONT font = nullptr;
  LOGFONTW logFont{};
  const auto current = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
  if (current && GetObjectW(current, sizeof logFont, &logFont) == sizeof logFont) {
    logFont.lfHeight = Rescale(logFont.lfHeight, from, to);
    font = CreateFontIndirectW(&logFont);
  }

  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rect), 2);
    const LONG left = Rescale(rect.left, from, to);
    const LONG top = Rescale(rect.top, from, to);
    SetWindowPos(child, nullptr, left, top, Rescale(rect.right, from, to) - left,
                 Rescale(rect.bottom, from, to) - top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (font) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // No control uses the font of before any more.
    if (font_) DeleteObject(font_);
    font_ = font;
  }
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace win32
