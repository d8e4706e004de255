// Reads from outside what vorant.exe shows at a screen's DPI, for
// tests/win32/win32_dpi_test.sh: column widths, the heading texts against them,
// the dialog's size against its template, row rectangles, each cell's text,
// the control with the keyboard focus. List-view and header messages carry
// no data between processes, so their structures and buffers are placed in
// the list's process.
//
//   win32_dpi_probe wait CAPTION SECONDS   waits until the dialog is shown
//   win32_dpi_probe dpi CAPTION            the DPI this probe runs at (the screen's)
//   win32_dpi_probe columns CAPTION        the four column widths
//   win32_dpi_probe headings CAPTION       per column: heading, its text's width in the
//                                          dialog's font with the header's margins, the
//                                          column's width
//   win32_dpi_probe size CAPTION           client size, and the template's size in pixels
//   win32_dpi_probe window CAPTION         the dialog's screen rectangle: x y width height
//   win32_dpi_probe row CAPTION ROW        a row's screen rectangle: x y width height
//   win32_dpi_probe cells CAPTION          every row's four cells, tab-separated
//   win32_dpi_probe select CAPTION ROW     selects a row
//   win32_dpi_probe selected CAPTION       the selected row, or -1
//   win32_dpi_probe focus CAPTION          the control id with the keyboard focus
//   win32_dpi_probe dpichange CAPTION DPI  sends the dialog WM_DPICHANGED for DPI, with
//                                          its rectangle scaled from the screen's DPI
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "text/windows1252.h"
#include "win32/resource.h"

namespace {

std::string Narrow(const std::wstring& wide) {
  return text::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

HWND FindMain(const std::wstring& caption) {
  for (HWND hwnd = FindWindowExW(nullptr, nullptr, L"#32770", caption.c_str()); hwnd;
       hwnd = FindWindowExW(nullptr, hwnd, L"#32770", caption.c_str())) {
    if (IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) return hwnd;
  }
  return nullptr;
}

// Memory in the process of `window`, freed with the object.
class Remote {
 public:
  Remote(HWND window, SIZE_T size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) {
      at_ = static_cast<char*>(
          VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
  }
  ~Remote() {
    if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;

  char* At(SIZE_T offset = 0) const { return at_ + offset; }
  explicit operator bool() const { return at_ != nullptr; }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
    return WriteProcessMemory(process_, at_ + offset, data, size, nullptr);
  }
  bool Read(SIZE_T offset, void* data, SIZE_T size) const {
    return ReadProcessMemory(process_, at_ + offset, data, size, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  char* at_ = nullptr;
};

constexpr int kChars = 1024;

// The text of cell `subItem` of row `row` of another process's list view.
std::wstring CellText(HWND list, const Remote& remote, int row, int subItem) {
  LVITEMW item{};
  item.iSubItem = subItem;
  item.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(LVITEMW)));
  item.cchTextMax = kChars;
  if (!remote.Write(0, &item, sizeof item)) return L"?";
  const auto length = static_cast<std::size_t>(SendMessageW(
      list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.At())));
  std::wstring text(std::min<std::size_t>(length, kChars), L'\0');
  remote.Read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t));
  return text;
}

// The text of heading `index` of another process's header control.
std::wstring HeadingText(HWND header, const Remote& remote, int index) {
  HDITEMW item{};
  item.mask = HDI_TEXT;
  item.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(HDITEMW)));
  item.cchTextMax = kChars;
  if (!remote.Write(0, &item, sizeof item)) return L"?";
  if (!SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(remote.At()))) {
    return L"?";
  }
  wchar_t text[kChars] = L"";
  remote.Read(sizeof(HDITEMW), text, sizeof text - sizeof(wchar_t));
  return text;
}

// The main dialog's template, never shown: its font is the dialog's font at
// this DPI, its dialog units those of the program's dialog.
HWND Sample() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  return CreateDialogParamW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
      [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
}

int Fail(const char* what) {
  std::fprintf(stderr, "win32_dpi_probe: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // At the screen's DPI, as vorant.exe: the template's pixels here are
  // the program's.
  SetProcessDPIAware();
  if (argc < 3) return Fail("usage: win32_dpi_probe COMMAND CAPTION [ARG]");
  const std::wstring command = argv[1];
  const std::wstring caption = argv[2];
  const long arg = argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 0;

  HWND main = FindMain(caption);
  if (command == L"wait") {
    for (long waited = 0; !main && waited < arg * 1000; waited += 100) {
      Sleep(100);
      main = FindMain(caption);
    }
  }
  if (!main) return Fail("no dialog with that caption");
  const HWND list = GetDlgItem(main, IDC_FILELIST);

  if (command == L"wait") {
    // Shown.
  } else if (command == L"dpi") {
    const HDC screen = GetDC(nullptr);
    std::printf("%d\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  } else if (command == L"columns") {
    const auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::printf("%s%ld", i ? " " : "",
                  static_cast<long>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0)));
    }
    std::printf("\n");
  } else if (command == L"headings") {
    const auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const Remote remote(list, sizeof(HDITEMW) + kChars * sizeof(wchar_t));
    if (!remote) return Fail("the list's process cannot be read");
    const HWND sample = Sample();
    if (!sample) return Fail("the template does not load");
    const HDC dc = GetDC(sample);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(sample, WM_GETFONT, 0, 0)));
    // A heading's text keeps a margin of three edge widths on each side.
    const int margins = 6 * GetSystemMetrics(SM_CXEDGE);
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      const std::wstring heading = HeadingText(header, remote, i);
      SIZE size{};
      GetTextExtentPoint32W(dc, heading.c_str(), static_cast<int>(heading.size()), &size);
      std::printf("%s %ld %ld\n", Narrow(heading).c_str(), size.cx + margins,
                  static_cast<long>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0)));
    }
    ReleaseDC(sample, dc);
    DestroyWindow(sample);
  } else if (command == L"size") {
    RECT client;
    GetClientRect(main, &client);
    const HWND sample = Sample();
    if (!sample) return Fail("the template does not load");
    RECT units{0, 0, 361, 246};
    MapDialogRect(sample, &units);
    DestroyWindow(sample);
    std::printf("%ld %ld %ld %ld\n", client.right, client.bottom, units.right, units.bottom);
  } else if (command == L"window") {
    RECT rect;
    GetWindowRect(main, &rect);
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
  } else if (command == L"row") {
    const Remote remote(list, sizeof(RECT));
    RECT rect{};
    rect.left = LVIR_BOUNDS;
    if (!remote || !remote.Write(0, &rect, sizeof rect) ||
        !SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(arg),
                      reinterpret_cast<LPARAM>(remote.At())) ||
        !remote.Read(0, &rect, sizeof rect)) {
      return Fail("no such row");
    }
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
  } else if (command == L"cells") {
    const Remote remote(list, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    if (!remote) return Fail("the list's process cannot be read");
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
      for (int subItem = 0; subItem < 4; ++subItem) {
        std::printf("%s%s", subItem ? "\t" : "",
                    Narrow(CellText(list, remote, row, subItem)).c_str());
      }
      std::printf("\n");
    }
  } else if (command == L"select") {
    const Remote remote(list, sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (!remote || !remote.Write(0, &item, sizeof item) ||
        !SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(arg),
                      reinterpret_cast<LPARAM>(remote.At()))) {
      return Fail("the row cannot be selected");
    }
  } else if (command == L"selected") {
    std::printf("%ld\n", static_cast<long>(SendMessageW(list, LVM_GETNEXTITEM,
                                                        static_cast<WPARAM>(-1), LVNI_SELECTED)));
  } else if (command == L"focus") {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus) {
      return Fail("no focus");
    }
    // The list's header has the list's focus.
    HWND focus = info.hwndFocus;
    while (focus && GetParent(focus) != main) focus = GetParent(focus);
    std::printf("%d\n", focus ? GetDlgCtrlID(focus) : 0);
  } else if (command == L"dpichange") {
    RECT rect;
    GetWindowRect(main, &rect);
    const HDC screen = GetDC(nullptr);
    const int from = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int to = static_cast<int>(arg);
    rect.right = rect.left + MulDiv(rect.right - rect.left, to, from);
    rect.bottom = rect.top + MulDiv(rect.bottom - rect.top, to, from);
    const Remote remote(main, sizeof rect);
    if (!remote || !remote.Write(0, &rect, sizeof rect)) return Fail("no memory in the dialog");
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(remote.At()));
  } else {
    return Fail("unknown command");
  }
  return 0;
}
