// Reads what vorant.exe shows, for the dialog tests that drive it under Wine
// with real key presses. Window texts and list-view counts come through the
// system from the other process; the expected size comes from the same
// dialog template loaded here.
//
//   win32_probe wait CAPTION SECONDS      the main dialog's handle, once it is shown
//   win32_probe size CAPTION              client size, and the template's size in pixels
//   win32_probe rows CAPTION              number of rows in the file list
//   win32_probe names CAPTION             the file list's item texts, one a line, in list order
//   win32_probe text CAPTION ID           the text of control ID
//   win32_probe selected CAPTION          the selected row of the file list, or -1
//   win32_probe message CAPTION SECONDS   the text of a message box owned by the dialog
//   win32_probe nested CAPTION SECONDS    the text of a box owned by the box the dialog owns
//   win32_probe boxes CAPTION             how many dialog boxes are shown besides the dialog
//   win32_probe closed CAPTION SECONDS    waits until the dialog owns no box any more
//   win32_probe gone CAPTION SECONDS      waits until no such dialog is left
//   win32_probe center CAPTION ID         the screen position of the middle of control ID
//   win32_probe watch CAPTION SECONDS     one line about every 20 ms until the dialog is
//                                         gone: rows, repaints of the filter field so
//                                         far, and the field's text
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

std::wstring WindowText(HWND hwnd) {
  wchar_t text[4096] = L"";
  // WM_GETTEXT is carried between processes by the system, with its buffer.
  SendMessageW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  return text;
}

// The visible top-level dialog with that caption that is owned by nobody.
HWND FindMain(const std::wstring& caption) {
  for (HWND hwnd = FindWindowExW(nullptr, nullptr, L"#32770", caption.c_str()); hwnd;
       hwnd = FindWindowExW(nullptr, hwnd, L"#32770", caption.c_str())) {
    if (IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) return hwnd;
  }
  return nullptr;
}

// A visible dialog owned by `owner`: its message box or About box.
HWND FindOwned(HWND owner) {
  for (HWND hwnd = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); hwnd;
       hwnd = FindWindowExW(nullptr, hwnd, L"#32770", nullptr)) {
    if (IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == owner) return hwnd;
  }
  return nullptr;
}

// The longest static text of a message box: its message, not its icon.
std::wstring MessageOf(HWND box) {
  std::wstring longest;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = L"";
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") != 0) continue;
    std::wstring text = WindowText(child);
    if (text.size() > longest.size()) longest = text;
  }
  return longest;
}

template <typename F>
auto WaitFor(double seconds, F find) {
  for (DWORD waited = 0;; waited += 100) {
    if (auto found = find()) return found;
    if (waited >= seconds * 1000) return decltype(find())();
    Sleep(100);
  }
}

// The item texts of the list view `list` of another process, in their
// order. List-view messages carry no data between processes, so the item
// and its text buffer live in memory of the list's process.
bool ItemTexts(HWND list, std::vector<std::wstring>& texts) {
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  const HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  constexpr int kChars = 1024;
  const SIZE_T size = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
  auto* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  bool ok = remote != nullptr;
  const auto count = ok ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; ok && i < count; ++i) {
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
    item.cchTextMax = kChars;
    ok = WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
    if (!ok) break;
    const auto length = static_cast<std::size_t>(SendMessageW(
        list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote)));
    std::wstring text(std::min<std::size_t>(length, kChars), L'\0');
    ok = ReadProcessMemory(process, remote + sizeof(LVITEMW), text.data(),
                           text.size() * sizeof(wchar_t), nullptr);
    texts.push_back(text);
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return ok;
}

int Fail(const char* what) {
  std::fprintf(stderr, "win32_probe: %s\n", what);
  return 1;
}

}  // namespace

// Wide arguments: the caption is Swedish, whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return Fail("usage: win32_probe COMMAND CAPTION [ARG]");
  const std::wstring command = argv[1];
  const std::wstring caption = argv[2];
  const double seconds = argc > 3 ? std::wcstod(argv[3], nullptr) : 0;

  if (command == L"gone") {
    const bool gone = WaitFor(seconds, [&] { return FindMain(caption) == nullptr; });
    return gone ? 0 : Fail("the dialog is still open");
  }
  const HWND main =
      command == L"wait" ? WaitFor(seconds, [&] { return FindMain(caption); }) : FindMain(caption);
  if (!main) return Fail("no dialog with that caption");

  if (command == L"wait") {
    std::printf("%p\n", static_cast<void*>(main));
  } else if (command == L"size") {
    RECT client;
    GetClientRect(main, &client);
    // The same template here, never shown, measures the dialog units at the
    // same font as the program's.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HWND sample = CreateDialogParamW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    if (!sample) return Fail("the template does not load");
    RECT units{0, 0, 361, 246};
    MapDialogRect(sample, &units);
    DestroyWindow(sample);
    std::printf("%ld %ld %ld %ld\n", client.right, client.bottom, units.right, units.bottom);
  } else if (command == L"rows") {
    std::printf("%ld\n", static_cast<long>(
                             SendMessageW(GetDlgItem(main, IDC_FILELIST), LVM_GETITEMCOUNT, 0, 0)));
  } else if (command == L"names") {
    std::vector<std::wstring> texts;
    if (!ItemTexts(GetDlgItem(main, IDC_FILELIST), texts)) return Fail("the list cannot be read");
    for (const std::wstring& t : texts) std::printf("%s\n", text::WideToUtf8(t).c_str());
  } else if (command == L"text") {
    std::printf(
        "%s\n",
        text::WideToUtf8(WindowText(GetDlgItem(main, std::wcstol(argv[3], nullptr, 10)))).c_str());
  } else if (command == L"nested") {
    const HWND box = WaitFor(seconds, [&] {
      const HWND over = FindOwned(main);
      return over ? FindOwned(over) : nullptr;
    });
    if (!box) return Fail("no box over the dialog's box");
    std::printf("%s\n%s\n", text::WideToUtf8(WindowText(box)).c_str(),
                text::WideToUtf8(MessageOf(box)).c_str());
  } else if (command == L"boxes") {
    int boxes = 0;
    for (HWND hwnd = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); hwnd;
         hwnd = FindWindowExW(nullptr, hwnd, L"#32770", nullptr)) {
      if (hwnd != main && IsWindowVisible(hwnd)) ++boxes;
    }
    std::printf("%d\n", boxes);
  } else if (command == L"selected") {
    std::printf("%ld\n",
                static_cast<long>(SendMessageW(GetDlgItem(main, IDC_FILELIST), LVM_GETNEXTITEM,
                                               static_cast<WPARAM>(-1), LVNI_SELECTED)));
  } else if (command == L"center") {
    RECT rect;
    if (!GetWindowRect(GetDlgItem(main, std::wcstol(argv[3], nullptr, 10)), &rect)) {
      return Fail("no such control");
    }
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  } else if (command == L"watch") {
    // The filter field is marked for repainting again each time it has
    // painted itself: the count says the window painted meanwhile.
    const HWND list = GetDlgItem(main, IDC_FILELIST);
    const HWND field = GetDlgItem(main, IDC_ORGNR);
    long paints = 0;
    InvalidateRect(field, nullptr, FALSE);
    for (DWORD waited = 0; waited < seconds * 1000 && IsWindow(main); waited += 20) {
      if (!GetUpdateRect(field, nullptr, FALSE)) {
        ++paints;
        InvalidateRect(field, nullptr, FALSE);
      }
      const long rows = static_cast<long>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      std::printf("%ld %ld %s\n", rows, paints, text::WideToUtf8(WindowText(field)).c_str());
      std::fflush(stdout);
      Sleep(20);
    }
  } else if (command == L"closed") {
    const bool closed = WaitFor(seconds, [&] { return FindOwned(main) == nullptr; });
    if (!closed) return Fail("a box of the dialog is still open");
  } else if (command == L"message") {
    const HWND box = WaitFor(seconds, [&] { return FindOwned(main); });
    if (!box) return Fail("no message box");
    std::printf("%s\n%s\n", text::WideToUtf8(WindowText(box)).c_str(),
                text::WideToUtf8(MessageOf(box)).c_str());
  } else {
    return Fail("unknown command");
  }
  return 0;
}
