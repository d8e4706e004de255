// The shell's folder chooser: asked with a title and a start folder, it
// gives back the folder the user confirmed. The tree starts at the desktop.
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
// Threads: a FolderChooser belongs to the thread that calls Choose; during
// Choose only the chooser's thread touches it, but for window_, which
// the calling thread reads to hand over keys. The look at the start
// folder touches nothing but a block it shares with the chooser; where
// the share keeps it waiting past the chooser's end, it is left behind
// (os::DetachedInFlight).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace win32 {

// How long the chooser waits to learn whether its start folder is there
// before it gives up selecting it.
inline constexpr std::chrono::milliseconds kStartFolderWait{1000};

class FolderChooser {
 public:
  // `title` is the text above the tree ("Open" when empty); `start_folder`
  // is selected when the chooser opens (empty selects none).
  FolderChooser(std::wstring title, std::wstring start_folder);
  ~FolderChooser();
  FolderChooser(const FolderChooser&) = delete;
  FolderChooser& operator=(const FolderChooser&) = delete;

  // Shows the chooser owned by `owner` (may be null) on a thread of its own
  // and waits for it, taking this thread's messages meanwhile. The
  // confirmed file-system folder's path, or nothing when the user
  // cancelled or a step failed.
  std::optional<std::wstring> Choose(HWND owner);

  struct StartCheck;

 private:
  // The chooser, with COM set up on the thread that shows it, into chosen_.
  void RunChooser();
  // The chooser itself, on the thread that shows it, with COM set up there.
  std::optional<std::wstring> ChooseHere(HWND owner);
  static int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM param, LPARAM data);
  static void CALLBACK OnStartTimer(HWND hwnd, UINT, UINT_PTR id, DWORD);

  const std::wstring title_;
  const std::wstring start_folder_;
  HWND owner_ = nullptr;
  std::atomic<HWND> window_{nullptr};  // the chooser, once it shows
  std::optional<std::wstring> chosen_;
  std::shared_ptr<StartCheck> start_check_;
  ULONGLONG opened_ = 0;  // when the chooser opened, in GetTickCount64's milliseconds
};

}  // namespace win32
