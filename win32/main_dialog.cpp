#include "win32/vorant_dlg.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eskd/listing.h"
#include "eskd/texts.h"
#include "win32/about_dlg.h"
#include "win32/center_window.h"
#include "win32/dir_dialog.h"
#include "win32/help.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace win32 {

CVORANTDlg::CVORANTDlg(const config::SettingsSource& settings) : m_sequence(settings, *this) {
  m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN));
}

INT_PTR CVORANTDlg::DoModal() {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                         &CVORANTDlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CVORANTDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CVORANTDlg*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    dialog->m_hWnd = hwnd;
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<CVORANTDlg*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return dialog ? dialog->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CVORANTDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND: return OnSysCommand(static_cast<UINT>(wParam));
    case WM_PAINT: return OnPaint();
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    // F1 in any control: the control passes it on to the dialog. While a
    // box of the dialog is open the dialog is disabled and stays so: the
    // help's end would enable it under that box.
    case WM_HELP:
      if (IsWindowEnabled(m_hWnd)) OnHelp(m_hWnd);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BROWSE:
          if (HIWORD(wParam) == BN_CLICKED) m_sequence.Browse();
          return TRUE;
        case IDC_ADAPT:
          if (HIWORD(wParam) == BN_CLICKED) m_sequence.Adapt();
          return TRUE;
        case IDC_ORGNR:
          if (HIWORD(wParam) == EN_CHANGE) OnChangeOrgNr();
          return TRUE;
        case IDOK: OnOK(); return TRUE;
        case IDCANCEL: OnCancel(); return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.idFrom != IDC_FILELIST || header.code != LVN_ITEMCHANGING) return FALSE;
      // A dialog procedure returns a notification's answer through
      // DWLP_MSGRESULT.
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT,
                        m_listFiles.OnItemChanging(*reinterpret_cast<const NMLISTVIEW*>(lParam)));
      return TRUE;
    }
    case WM_SETCURSOR:
      if (!m_listFiles.OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return FALSE;
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENABLE:
      // A box of the dialog has closed; a press that waited acts after
      // what is under way has ended.
      if (wParam) PostMessageW(m_hWnd, WM_APP_REPLAY_PRESSES, 0, 0);
      return FALSE;
    case WM_DPICHANGED: {
      // The columns and icons follow the screen's DPI; the window takes the
      // rectangle Windows suggests.
      m_listFiles.OnDpiChanged(HIWORD(wParam));
      const BOOL scaled = m_dpi.OnDpiChanged(wParam, lParam);
      m_hIcon = m_dpi.BigIcon();
      return scaled;
    }
    case WM_DESTROY: m_names.Clear(); return FALSE;
    case WM_APP_WAKE: m_sequence.Wake(); return TRUE;
    case WM_APP_REPLAY_PRESSES: m_sequence.ReplayPresses(); return TRUE;
    case WM_DRAWITEM:
      if (wParam != IDC_FILELIST) return FALSE;
      m_listFiles.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    default: return FALSE;
  }
}

BOOL CVORANTDlg::OnInitDialog() {
  m_editOrgNr = GetDlgItem(m_hWnd, IDC_ORGNR);
  m_listFiles.Attach(GetDlgItem(m_hWnd, IDC_FILELIST));

  if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
    wchar_t text[64] = L"";
    if (LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTMENU, text, 64) > 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, IDM_ABOUT, text);
    }
  }
  // The large and the small icon at the system's sizes for the window's DPI.
  m_dpi.Init(m_hWnd, IDI_MAIN);
  m_hIcon = m_dpi.BigIcon();
  // The folder field follows a group box and the list an edit, so Windows
  // names neither from the template: they are named after the group box's
  // caption and what they list.
  m_names.Set(GetDlgItem(m_hWnd, IDC_FOLDER), Widen(MAIN_FOLDER_GROUP_TEXT).c_str());
  m_names.Set(m_listFiles.Handle(), Widen(MAIN_FILELIST_NAME).c_str());
  SendMessageW(m_editOrgNr, EM_LIMITTEXT, eskd::kFilterMaxChars, 0);

  if (!m_bColumnsAdded) {
    m_bColumnsAdded = true;
    for (std::size_t i = 0; i < dialog::kColumns.size(); ++i) {
      // The first column shows the item text and names no sub-item.
      const int subItem = i == 0 ? -1 : static_cast<int>(i);
      m_listFiles.InsertColumn(static_cast<int>(i), Widen(dialog::kColumns[i].heading).c_str(),
                               dialog::kColumns[i].width, subItem);
    }
  }
  // The window shows at once; the folder field stays empty until the start
  // folder has been looked up and read.
  m_sequence.Start();
  CenterWindow(m_hWnd, nullptr);
  return TRUE;
}

void CVORANTDlg::Post() {
  // From any thread: the sequence's work is taken on the window's thread.
  PostMessageW(m_hWnd, WM_APP_WAKE, 0, 0);
}

void CVORANTDlg::ShowFolder(const std::string& folder) {
  SetDlgItemTextW(m_hWnd, IDC_FOLDER, Widen(folder).c_str());
}

void CVORANTDlg::SetBusy(bool busy) { m_listFiles.SetBusy(busy); }

void CVORANTDlg::SetRows(std::vector<eskd::FileRow> rows) { m_listFiles.SetRows(std::move(rows)); }

std::optional<eskd::FileRow> CVORANTDlg::SelectedRow(std::string& shown_name) {
  const std::optional<std::size_t> row = m_listFiles.SelectedRow();
  if (!row) return std::nullopt;
  // File names are UTF-8 inside the program, so the name is shown as it is.
  shown_name = m_listFiles.Rows()[*row].name;
  return m_listFiles.Rows()[*row];
}

void CVORANTDlg::ShowMessage(const dialog::Message& message) {
  const UINT icon = message.icon == dialog::MessageIcon::kInformation ? MB_ICONINFORMATION : 0;
  MessageBoxW(m_hWnd, Widen(message.text).c_str(), Widen(eskd::kCaption).c_str(), MB_OK | icon);
}

std::optional<std::string> CVORANTDlg::ChooseFolder(const std::string& start) {
  CDirDialog dialog;
  dialog.m_strStartFolder = Widen(start);
  dialog.m_strTitle = Widen(dialog::kBrowseTitle);
  // Owned by the dialog, which takes no input until the chooser is closed:
  // it cannot be ended, nor a second chooser opened, meanwhile. The
  // chooser runs on a thread of its own and the dialog keeps painting.
  EnableWindow(m_hWnd, FALSE);
  const BOOL chosen = dialog.Browse(m_hWnd);
  EnableWindow(m_hWnd, TRUE);
  SetForegroundWindow(m_hWnd);
  if (!chosen) return std::nullopt;
  return Narrow(dialog.m_strChosenFolder);
}

bool CVORANTDlg::BoxOpen() const {
  // The About box or a message open over the dialog disables it.
  return !IsWindowEnabled(m_hWnd);
}

void CVORANTDlg::WaitWithoutInput(const std::function<bool()>& done) {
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

void CVORANTDlg::EndWindow() { EndDialog(m_hWnd, IDCANCEL); }

void CVORANTDlg::OnCancel() {
  if (m_sequence.Close()) EndDialog(m_hWnd, IDCANCEL);
}

void CVORANTDlg::OnChangeOrgNr() {
  const int length = GetWindowTextLengthW(m_editOrgNr);
  std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
  typed.resize(static_cast<std::size_t>(GetWindowTextW(m_editOrgNr, typed.data(), length + 1)));
  m_sequence.ChangeFilter(Narrow(typed));
}

BOOL CVORANTDlg::OnSysCommand(UINT nID) {
  if ((nID & 0xFFF0) != IDM_ABOUT) return FALSE;
  CAboutDlg about;
  about.DoModal(m_hWnd);
  return TRUE;
}

BOOL CVORANTDlg::OnPaint() {
  if (!IsIconic(m_hWnd)) return FALSE;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(m_hWnd, &client);
  const int cx = SystemMetricForDpi(SM_CXICON, m_dpi.Dpi());
  const int cy = SystemMetricForDpi(SM_CYICON, m_dpi.Dpi());
  const int x = (client.right - client.left - cx + 1) / 2;
  const int y = (client.bottom - client.top - cy + 1) / 2;
  DrawIconEx(dc, x, y, m_hIcon, cx, cy, 0, nullptr, DI_NORMAL);
  EndPaint(m_hWnd, &paint);
  return TRUE;
}

}  // namespace win32
