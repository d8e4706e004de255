#include "win32/main_dialog.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eskd/listing.h"
#include "win32/about_dialog.h"
#include "win32/center_window.h"
#include "win32/folder_chooser.h"
#include "win32/help.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace win32 {

MainDialog::MainDialog(const config::SettingsSource& settings) : sequence_(settings, *this) {}

INT_PTR MainDialog::Run() {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                         &MainDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK MainDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<MainDialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    dialog->hwnd_ = hwnd;
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return dialog ? dialog->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND: return OnSysCommand(static_cast<UINT>(wParam));
    case WM_PAINT: return OnPaint();
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    // F1 in any control: the control passes it on to the dialog. While a
    // box of the dialog is open the dialog is disabled and stays so: the
    // help's end would enable it under that box.
    case WM_HELP:
      if (IsWindowEnabled(hwnd_)) OnHelp(hwnd_);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BROWSE:
          if (HIWORD(wParam) == BN_CLICKED) sequence_.Browse();
          return TRUE;
        case IDC_ADAPT:
          if (HIWORD(wParam) == BN_CLICKED) sequence_.Adapt();
          return TRUE;
        case IDC_ORGNR:
          if (HIWORD(wParam) == EN_CHANGE) OnChangeOrgNr();
          return TRUE;
        // Enter outside a push button: the dialog stays as it is.
        case IDOK: return TRUE;
        case IDCANCEL: OnCancel(); return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.idFrom != IDC_FILELIST || header.code != LVN_ITEMCHANGING) return FALSE;
      // A dialog procedure returns a notification's answer through
      // DWLP_MSGRESULT.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT,
                        file_list_.OnItemChanging(*reinterpret_cast<const NMLISTVIEW*>(lParam)));
      return TRUE;
    }
    case WM_SETCURSOR:
      if (!file_list_.OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return FALSE;
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENABLE:
      // A box of the dialog has closed; a press that waited acts after
      // what is under way has ended.
      if (wParam) PostMessageW(hwnd_, WM_APP_REPLAY_PRESSES, 0, 0);
      return FALSE;
    case WM_DPICHANGED: {
      // The columns and icons follow the screen's DPI; the window takes the
      // rectangle Windows suggests.
      file_list_.OnDpiChanged(HIWORD(wParam));
      const BOOL scaled = dpi_.OnDpiChanged(wParam, lParam);
      icon_ = dpi_.BigIcon();
      return scaled;
    }
    case WM_DESTROY: names_.Clear(); return FALSE;
    case WM_APP_WAKE: sequence_.Wake(); return TRUE;
    case WM_APP_REPLAY_PRESSES: sequence_.ReplayPresses(); return TRUE;
    case WM_DRAWITEM:
      if (wParam != IDC_FILELIST) return FALSE;
      file_list_.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    default: return FALSE;
  }
}

BOOL MainDialog::OnInitDialog() {
  org_nr_field_ = GetDlgItem(hwnd_, IDC_ORGNR);
  file_list_.Attach(GetDlgItem(hwnd_, IDC_FILELIST));

  if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
    wchar_t text[64] = L"";
    if (LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTMENU, text, 64) > 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, IDM_ABOUT, text);
    }
  }
  // The large and the small icon at the system's sizes for the window's DPI.
  dpi_.Init(hwnd_, IDI_MAIN);
  icon_ = dpi_.BigIcon();
  // The folder field follows a group box and the list an edit, so Windows
  // names neither from the template: they are named after the group box's
  // caption and what they list.
  names_.Set(GetDlgItem(hwnd_, IDC_FOLDER), Widen(MAIN_FOLDER_GROUP_TEXT).c_str());
  names_.Set(file_list_.Handle(), Widen(MAIN_FILELIST_NAME).c_str());
  SendMessageW(org_nr_field_, EM_LIMITTEXT, eskd::kFilterMaxChars, 0);

  for (std::size_t i = 0; i < dialog::kColumns.size(); ++i) {
    // The first column shows the item text and names no sub-item.
    const int subItem = i == 0 ? -1 : static_cast<int>(i);
    file_list_.InsertColumn(static_cast<int>(i), Widen(dialog::kColumns[i].heading).c_str(),
                            dialog::kColumns[i].width, subItem);
  }
  // The window shows at once; the folder field stays empty until the start
  // folder has been looked up and read.
  sequence_.Start();
  CenterWindow(hwnd_, nullptr);
  return TRUE;
}

void MainDialog::Post() {
  // From any thread: the sequence's work is taken on the window's thread.
  PostMessageW(hwnd_, WM_APP_WAKE, 0, 0);
}

void MainDialog::ShowFolder(const std::string& folder) {
  SetDlgItemTextW(hwnd_, IDC_FOLDER, Widen(folder).c_str());
}

void MainDialog::SetBusy(bool busy) { file_list_.SetBusy(busy); }

void MainDialog::SetRows(std::vector<eskd::FileRow> rows) { file_list_.SetRows(std::move(rows)); }

std::optional<eskd::FileRow> MainDialog::SelectedRow(std::string& shown_name) {
  const std::optional<std::size_t> row = file_list_.SelectedRow();
  if (!row) return std::nullopt;
  // File names are UTF-8 inside the program, so the name is shown as it is.
  shown_name = file_list_.Rows()[*row].name;
  return file_list_.Rows()[*row];
}

void MainDialog::ShowMessage(const dialog::Message& message) {
  const UINT icon = message.icon == dialog::MessageIcon::kInformation ? MB_ICONINFORMATION : 0;
  MessageBoxW(hwnd_, Widen(message.text).c_str(), Widen(dialog::kCaption).c_str(), MB_OK | icon);
}

std::optional<std::string> MainDialog::ChooseFolder(const std::string& start) {
  FolderChooser chooser(Widen(dialog::kBrowseTitle), Widen(start));
  // Owned by the dialog, which takes no input until the chooser is closed:
  // it cannot be ended, nor a second chooser opened, meanwhile. The
  // chooser runs on a thread of its own and the dialog keeps painting.
  EnableWindow(hwnd_, FALSE);
  const std::optional<std::wstring> chosen = chooser.Choose(hwnd_);
  EnableWindow(hwnd_, TRUE);
  SetForegroundWindow(hwnd_);
  if (!chosen) return std::nullopt;
  return Narrow(*chosen);
}

bool MainDialog::BoxOpen() const {
  // The About box or a message open over the dialog disables it.
  return !IsWindowEnabled(hwnd_);
}

void MainDialog::WaitWithoutInput(const std::function<bool()>& done) {
  // Only painting, sent and posted messages (the sequence's among them)
  // are taken; keys and clicks stay in the queue until the loop ends, as
  // they waited with one thread.
  constexpr UINT kNoInput = QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER;
  while (!done()) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | (kNoInput << 16))) {
      if (msg.message == WM_QUIT) {
        // Handed on to the loop that owns it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, kNoInput, 0);
    }
  }
}

void MainDialog::EndWindow() { EndDialog(hwnd_, IDCANCEL); }

void MainDialog::OnCancel() {
  if (sequence_.Close()) EndDialog(hwnd_, IDCANCEL);
}

void MainDialog::OnChangeOrgNr() {
  const int length = GetWindowTextLengthW(org_nr_field_);
  std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
  typed.resize(static_cast<std::size_t>(GetWindowTextW(org_nr_field_, typed.data(), length + 1)));
  sequence_.ChangeFilter(Narrow(typed));
}

BOOL MainDialog::OnSysCommand(UINT command) {
  if ((command & 0xFFF0) != IDM_ABOUT) return FALSE;
  AboutDialog about;
  about.Run(hwnd_);
  return TRUE;
}

BOOL MainDialog::OnPaint() {
  if (!IsIconic(hwnd_)) return FALSE;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd_, &client);
  const int cx = SystemMetricForDpi(SM_CXICON, dpi_.Dpi());
  const int cy = SystemMetricForDpi(SM_CYICON, dpi_.Dpi());
  const int x = (client.right - client.left - cx + 1) / 2;
  const int y = (client.bottom - client.top - cy + 1) / 2;
  DrawIconEx(dc, x, y, icon_, cx, cy, 0, nullptr, DI_NORMAL);
  EndPaint(hwnd_, &paint);
  return TRUE;
}

}  // namespace win32
