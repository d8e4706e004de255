// The main dialog: the eSKD folder, the organisation-number filter, the file
// list and the buttons for browsing, adapting and closing.
#pragma once

#include <windows.h>

#include "config/settings_source.h"
#include "dialog/behaviour.h"
#include "win32/accessible.h"
#include "win32/dpi.h"
#include "win32/my_list.h"

namespace win32 {

// The dialog's private messages: a read of the folder has ended (posted by
// the read's thread), and presses that waited may act now.
inline constexpr UINT WM_APP_READ_ENDED = WM_APP + 1;
inline constexpr UINT WM_APP_REPLAY_PRESSES = WM_APP + 2;

class CVORANTDlg {
 public:
  // A view over the shared dialog behaviour: the first stage of the start
  // folder comes from `settings` (which must outlive the dialog) here, the
  // second once the window exists.
  explicit CVORANTDlg(const config::SettingsSource& settings);

  // Creates the window, runs it until it is closed and returns its end code.
  INT_PTR DoModal();

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL OnInitDialog();
  // Does what the behaviour decided, in its order.
  void Apply(const dialog::Reaction& reaction);
  // Shows the current folder in its field.
  void UpdateData();
  // Starts reading the current folder under the current filter; the rows
  // replace the list's once the read has ended (OnReadEnded).
  void RefreshList();
  void OnReadEnded();
  // The presses that waited for the read, once its rows are in the list
  // and no box of the dialog is open.
  void ReplayPresses();
  // Presses of "Bläddra..." and "Anpassa eSKD-fil": during a read they act
  // once its rows are in the list.
  void OnBrowse();
  void OnAdapt();
  void Browse();
  void Adapt();
  // Every way of closing ends here: the read in progress is cancelled and
  // the presses that waited for it are dropped.
  void OnCancel();
  void OnChangeOrgNr();
  // Enter outside a push button: the dialog stays as it is.
  void OnOK() {}
  // TRUE when the command was the About item, FALSE for the system's own.
  BOOL OnSysCommand(UINT nID);
  // TRUE when the minimised dialog's icon was painted here.
  BOOL OnPaint();
  HICON OnQueryDragIcon() const { return m_hIcon; }

  // Before the behaviour: the reads' threads post to it until the
  // behaviour has waited for them.
  HWND m_hWnd = nullptr;
  // The current folder (UTF-8, as it is opened and shown) and the filter
  // live here.
  dialog::Behaviour m_behaviour;
  HWND m_editOrgNr = nullptr;
  CMyList m_listFiles;
  bool m_bColumnsAdded = false;
  HICON m_hIcon = nullptr;
  // The window's DPI, its icons for it, and the names screen readers say
  // for the folder field and the list.
  DialogDpi m_dpi;
  AccessibleNames m_names;
};

}  // namespace win32
