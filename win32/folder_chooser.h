// The shell's folder chooser: the caller fills in a title and an optional
// start folder, calls Browse and reads the chosen folder. The tree starts
// at the desktop.
//
// The shell lists folders on the thread that shows its chooser, and a
// folder on a share that has gone away keeps that thread waiting. So the
// chooser runs on a thread of its own, and nothing of it waits on the
// caller's thread, which takes its messages meanwhile (its window paints;
// the sequence's work goes on). The start folder is looked at on a third
// thread first: the chooser opens at once and selects it as soon as it is
// known to be a folder, or never, when it is not known to be one within
// kStartFolderWait.
//
// Threads: a CDirDialog belongs to the thread that calls Browse; during
// Browse only the chooser's thread touches it, but for m_chooser, which
// the calling thread reads to hand over keys. The look at the start
// folder touches nothing but a block it shares with the chooser; where
// the share keeps it waiting past the chooser's end, it is left behind
// (ChooserThreadsInFlight).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace win32 {

// How long the chooser waits to learn whether its start folder is there
// before it gives up selecting it.
inline constexpr std::chrono::milliseconds kStartFolderWait{1000};

class CDirDialog {
 public:
  CDirDialog();
  ~CDirDialog();

  // Output: the chosen folder's path after Browse returned TRUE.
  std::wstring m_strChosenFolder;
  // Input: the folder selected when the chooser opens; empty selects none.
  std::wstring m_strStartFolder;
  // Input: the text above the tree; empty shows "Open".
  std::wstring m_strTitle;

  // Shows the chooser owned by `owner` (may be null) on a thread of its own
  // and waits for it, taking this thread's messages meanwhile. TRUE when a
  // file-system folder was confirmed; FALSE when the user cancelled or a
  // step failed, and then the outputs are not to be used.
  BOOL Browse(HWND owner);

  struct StartCheck;

 private:
  // The chooser itself, on the thread that shows it, with COM set up there.
  BOOL BrowseHere(HWND owner);
  static DWORD WINAPI ChooserThread(void* self);
  static int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM param, LPARAM data);
  static void CALLBACK OnStartTimer(HWND hwnd, UINT, UINT_PTR id, DWORD);

  HWND m_owner = nullptr;
  std::atomic<HWND> m_chooser{nullptr};  // the chooser, once it shows
  BOOL m_result = FALSE;
  std::shared_ptr<StartCheck> m_check;
  ULONGLONG m_opened = 0;  // when the chooser opened, in GetTickCount64's milliseconds
};

// Looks at start folders that a share that has gone away keeps waiting.
// The program ends its process without waiting for them: they only look.
int ChooserThreadsInFlight();

}  // namespace win32
