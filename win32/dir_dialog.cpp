#include "win32/dir_dialog.h"

#include <shlobj.h>

#include <vector>

namespace win32 {
namespace {

// Longest path the shell hands back; longer than MAX_PATH, as folders may be.
constexpr DWORD kPathChars = 32768;

// Frees an item identifier list with the shell's allocator when it goes.
struct ItemList {
  PIDLIST_ABSOLUTE pidl = nullptr;
  ~ItemList() { CoTaskMemFree(pidl); }
};

}  // namespace

BOOL CDirDialog::Browse(HWND owner) {
  std::wstring displayName(MAX_PATH, L'\0');
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;  // the desktop
  info.pszDisplayName = displayName.data();
  info.lpszTitle = m_strTitle.empty() ? L"Open" : m_strTitle.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  info.lpfn = &CDirDialog::BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(this);

  ItemList chosen;
  chosen.pidl = SHBrowseForFolderW(&info);
  if (!chosen.pidl) return FALSE;

  std::vector<wchar_t> path(kPathChars);
  if (!SHGetPathFromIDListEx(chosen.pidl, path.data(), kPathChars, GPFIDL_DEFAULT)) return FALSE;
  m_strChosenFolder = path.data();
  return TRUE;
}

int CALLBACK CDirDialog::BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  const auto* dialog = reinterpret_cast<const CDirDialog*>(data);
  if (message == BFFM_INITIALIZED && !dialog->m_strStartFolder.empty()) {
    SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE,
                 reinterpret_cast<LPARAM>(dialog->m_strStartFolder.c_str()));
  }
  return 0;
}

}  // namespace win32
