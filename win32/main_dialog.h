// The main dialog: the eSKD folder, the organisation-number filter, the file
// list and the buttons for browsing, adapting and closing.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_source.h"
#include "dialog/sequence.h"
#include "win32/accessible.h"
#include "win32/dpi.h"
#include "win32/file_list.h"

namespace win32 {

// The dialog's private messages: work of the sequence has ended (posted
// from its thread), and presses that waited may act now.
inline constexpr UINT WM_APP_WAKE = WM_APP + 1;
inline constexpr UINT WM_APP_REPLAY_PRESSES = WM_APP + 2;

class MainDialog : private dialog::View {
 public:
  // A view over the shared dialog sequence: the start folder is looked up
  // in `settings` once the window exists. `settings` must outlive the
  // dialog and the lookups and reads it leaves running at its end
  // (os::DetachedInFlight).
  explicit MainDialog(const config::SettingsSource& settings);

  // Creates the window, runs it until it is closed and returns its end code.
  INT_PTR Run();

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL OnInitDialog();
  // Every way of closing ends here: the window goes at once, without
  // waiting for any read; during an adaptation, once the copy is done.
  void OnCancel();
  void OnChangeOrgNr();

  // dialog::View.
  void Post() override;
  void ShowFolder(const std::string& folder) override;
  void SetBusy(bool busy) override;
  void SetRows(std::vector<eskd::FileRow> rows) override;
  std::optional<eskd::FileRow> SelectedRow(std::string& shown_name) override;
  void ShowMessage(const dialog::Message& message) override;
  std::optional<std::string> ChooseFolder(const std::string& start) override;
  bool BoxOpen() const override;
  void WaitWithoutInput(const std::function<bool()>& done) override;
  void EndWindow() override;

  // TRUE when the command was the About item, FALSE for the system's own.
  BOOL OnSysCommand(UINT command);
  // TRUE when the minimised dialog's icon was painted here.
  BOOL OnPaint();
  HICON OnQueryDragIcon() const { return icon_; }

  HWND hwnd_ = nullptr;
  HWND org_nr_field_ = nullptr;
  FileList file_list_;
  HICON icon_ = nullptr;
  // The window's DPI, its icons for it, and the names screen readers say
  // for the folder field and the list.
  DialogDpi dpi_;
  AccessibleNames names_;
  // Last: it stops the posts of its threads first. The current folder
  // (UTF-8, as it is opened and shown) and the filter live here.
  dialog::Sequence sequence_;
};

}  // namespace win32
