// The shell's folder chooser on a thread of its own (folder_chooser.h), and
// the owner's messages taken while it shows.
#include "win32/folder_chooser.h"

#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "os/os.h"
#include "os/thread.h"
#include "win32/text.h"

namespace win32 {
namespace {

// Longest path the shell hands back; longer than MAX_PATH, as folders may be.
constexpr DWORD kPathChars = 32768;

// The chooser's timer that asks whether the start folder is known yet.
constexpr UINT_PTR kStartTimer = 1;
constexpr UINT kStartTimerMs = 50;

// The FolderChooser whose chooser this thread shows (one at a time).
thread_local FolderChooser* t_dialog = nullptr;

// Frees an item identifier list with the shell's allocator when it goes.
struct ItemList {
  PIDLIST_ABSOLUTE pidl = nullptr;
  ~ItemList() { CoTaskMemFree(pidl); }
};

// An event that stays set once set (null when the system gave none),
// closed when it goes.
struct Event {
  Event() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() {
    if (handle) CloseHandle(handle);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  const HANDLE handle;
};

}  // namespace

// What the look at the start folder found; shared between the thread that
// looks and the chooser, which may be gone before the look ends.
struct FolderChooser::StartCheck {
  enum State { kPending, kFolder, kNoFolder };
  std::atomic<int> state{kPending};
};

FolderChooser::FolderChooser(std::wstring title, std::wstring start_folder)
    : title_(std::move(title)), start_folder_(std::move(start_folder)) {}
FolderChooser::~FolderChooser() = default;

std::optional<std::wstring> FolderChooser::Choose(HWND owner) {
  owner_ = owner;
  start_check_ = std::make_shared<StartCheck>();
  if (!start_folder_.empty()) {
    // Looked at through the program's one door to the system, on a thread
    // that nobody waits for.
    auto look = [check = start_check_, folder = Narrow(start_folder_)] {
      const os::Result<os::FileInfo> info = os::PathInfo(folder);
      check->state.store(info && info->kind == os::Kind::kFolder ? StartCheck::kFolder
                                                                 : StartCheck::kNoFolder);
    };
    if (!os::StartDetached(look, os::IfNoThread::kDrop)) {
      // No thread: the chooser opens without selecting it.
      start_check_->state.store(StartCheck::kNoFolder);
    }
  }

  // The chooser's thread sets `ended` as its last step: this thread takes
  // its messages until then, and joins it after. Without an event to wait
  // on, or without a thread, the chooser runs here, as it did in a program
  // with one thread.
  const Event ended;
  if (!ended.handle) {
    RunChooser();
    return chosen_;
  }
  std::thread thread = os::StartJoined(
      [this, &ended] {
        RunChooser();
        SetEvent(ended.handle);
      },
      os::IfNoThread::kRunHere);
  if (!thread.joinable()) return chosen_;
  // This thread's messages are taken until the chooser's thread has ended:
  // its window paints, and the sequence's posts are handled. Keys typed
  // for the owner before the chooser had the focus would have gone to the
  // chooser with one thread: they are handed to it, in order, once it
  // shows. Clicks on the owner are dropped: the chooser has disabled it.
  std::vector<MSG> keys;
  const auto hand_over = [&] {
    const HWND chooser = window_.load();
    if (!chooser) return;
    for (const MSG& key : keys) PostMessageW(chooser, key.message, key.wParam, key.lParam);
    keys.clear();
  };
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Handed on to the loop that owns it, once the chooser has gone.
        thread.join();
        PostQuitMessage(static_cast<int>(msg.wParam));
        return chosen_;
      }
      const bool for_owner = owner && (msg.hwnd == owner || IsChild(owner, msg.hwnd));
      if (for_owner && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) keys.push_back(msg);
        continue;
      }
      if (for_owner && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    hand_over();
    if (MsgWaitForMultipleObjectsEx(1, &ended.handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
        WAIT_OBJECT_0) {
      break;
    }
  }
  thread.join();
  return chosen_;
}

void FolderChooser::RunChooser() {
  // The shell's chooser needs COM, apartment-threaded, on its thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  t_dialog = this;
  chosen_ = ChooseHere(owner_);
  t_dialog = nullptr;
  if (SUCCEEDED(com)) CoUninitialize();
}

std::optional<std::wstring> FolderChooser::ChooseHere(HWND owner) {
  std::wstring displayName(MAX_PATH, L'\0');
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;  // the desktop
  info.pszDisplayName = displayName.data();
  info.lpszTitle = title_.empty() ? L"Open" : title_.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  info.lpfn = &FolderChooser::BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(this);

  ItemList chosen;
  chosen.pidl = SHBrowseForFolderW(&info);
  if (!chosen.pidl) return std::nullopt;

  std::vector<wchar_t> path(kPathChars);
  if (!SHGetPathFromIDListEx(chosen.pidl, path.data(), kPathChars, GPFIDL_DEFAULT)) {
    return std::nullopt;
  }
  return std::wstring(path.data());
}

int CALLBACK FolderChooser::BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  auto* dialog = reinterpret_cast<FolderChooser*>(data);
  if (message == BFFM_INITIALIZED) {
    // Keys typed meanwhile for the owner come here; its loop is woken to
    // hand them over.
    dialog->window_.store(hwnd);
    if (dialog->owner_) PostMessageW(dialog->owner_, WM_NULL, 0, 0);
  }
  if (message == BFFM_INITIALIZED && !dialog->start_folder_.empty()) {
    // The start folder is selected once it is known to be there; until
    // then the chooser shows its tree and takes keys.
    dialog->opened_ = GetTickCount64();
    OnStartTimer(hwnd, WM_TIMER, kStartTimer, 0);
  }
  return 0;
}

void CALLBACK FolderChooser::OnStartTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  FolderChooser* dialog = t_dialog;
  if (!dialog) return;
  const int state = dialog->start_check_->state.load();
  const bool waited_enough =
      GetTickCount64() - dialog->opened_ >= static_cast<ULONGLONG>(kStartFolderWait.count());
  if (state == StartCheck::kPending && !waited_enough) {
    SetTimer(hwnd, id, kStartTimerMs, &FolderChooser::OnStartTimer);
    return;
  }
  KillTimer(hwnd, id);
  if (state != StartCheck::kFolder) return;
  // Selected by its item identifier list: the shell's chooser under Wine
  // selects a path handed over as text only on the thread that owns the
  // chooser's owner.
  ItemList start;
  if (FAILED(SHParseDisplayName(dialog->start_folder_.c_str(), nullptr, &start.pidl, 0, nullptr))) {
    return;
  }
  SendMessageW(hwnd, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(start.pidl));
}

}  // namespace win32
