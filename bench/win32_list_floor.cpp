// win32_list_floor FOLDER FILES_IN_FLIGHT [while-listing]
//
// The floor of a listing on Windows, as plain as the Win32 API allows: the
// ".xml" files of FOLDER found with FindFirstFileW and FindNextFileW, then
// each opened with CreateFileW, its first 4 KiB read with ReadFile, and
// closed with CloseHandle, by FILES_IN_FLIGHT threads at once. Prints the
// number of files and bytes read. Built for Windows and run under Wine by
// the Wine benchmark.
//
// By default the whole folder is read before the first file is opened.
// With "while-listing" the threads open each name as soon as the folder's
// enumeration yields it, as vorant-cli's listing does, so that the cost of
// enumerating and opening at the same time can be told apart.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Names found so far; threads wait on it while the enumeration goes on.
struct Names {
  std::mutex mutex;
  std::condition_variable added;
  std::vector<std::wstring> paths;
  std::size_t next = 0;
  bool complete = false;

  void Add(std::wstring path) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      paths.push_back(std::move(path));
    }
    added.notify_one();
  }
  void Complete() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      complete = true;
    }
    added.notify_all();
  }
  // The next name to open, or false once every name has been taken.
  bool Take(std::wstring& path) {
    std::unique_lock<std::mutex> lock(mutex);
    added.wait(lock, [&] { return next < paths.size() || complete; });
    if (next == paths.size()) return false;
    path = paths[next++];
    return true;
  }
};

void Enumerate(const std::wstring& folder, Names& names) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*.xml").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        names.Add(folder + found.cFileName);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  names.Complete();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool while_listing = argc == 4 && std::wcscmp(argv[3], L"while-listing") == 0;
  if (argc != 3 && !while_listing) {
    std::fprintf(stderr, "usage: win32_list_floor FOLDER FILES_IN_FLIGHT [while-listing]\n");
    return 2;
  }
  std::wstring folder = argv[1];
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  int in_flight = std::max(1, _wtoi(argv[2]));

  Names names;
  if (!while_listing) Enumerate(folder, names);

  std::atomic<std::size_t> files{0}, bytes{0};
  auto work = [&] {
    char buffer[4096];
    for (std::wstring path; names.Take(path);) {
      HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      DWORD got = 0;
      if (ReadFile(h, buffer, sizeof buffer, &got, nullptr)) bytes += got;
      CloseHandle(h);
      ++files;
    }
  };
  std::vector<std::thread> threads;
  if (while_listing) {
    for (int t = 0; t < in_flight; ++t) threads.emplace_back(work);
    Enumerate(folder, names);
  } else {
    for (int t = 1; t < in_flight; ++t) threads.emplace_back(work);
    work();
  }
  for (std::thread& t : threads) t.join();
  std::printf("%zu files, %zu bytes\n", files.load(), bytes.load());
  return 0;
}
