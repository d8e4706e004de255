// The main dialog: the eSKD folder, the organisation-number filter, the file
// list and the buttons for browsing, adapting and closing.
#pragma once

#include <windows.h>

#include "config/settings_source.h"
#include "dialog/behaviour.h"
#include "win32/my_list.h"

namespace win32 {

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
  // Rebuilds the list from the current folder and filter.
  void RefreshList();
  void OnBrowse();
  void OnAdapt();
  void OnChangeOrgNr();
  // Enter outside a push button: the dialog stays as it is.
  void OnOK() {}
  // TRUE when the command was the About item, FALSE for the system's own.
  BOOL OnSysCommand(UINT nID);
  // TRUE when the minimised dialog's icon was painted here.
  BOOL OnPaint();
  HICON OnQueryDragIcon() const { return m_hIcon; }

  // The current folder (UTF-8, as it is opened and shown) and the filter
  // live here.
  dialog::Behaviour m_behaviour;
  HWND m_hWnd = nullptr;
  HWND m_editOrgNr = nullptr;
  CMyList m_listFiles;
  bool m_bColumnsAdded = false;
  HICON m_hIcon = nullptr;
};

}  // namespace win32
