// win32_list_floor FOLDER FILES_IN_FLIGHT
//
// The floor of a listing on Windows, as plain as the Win32 API allows: the
// ".xml" files of FOLDER found with FindFirstFileW and FindNextFileW, then
// each opened with CreateFileW, its first 4 KiB read with ReadFile, and
// closed with CloseHandle, by FILES_IN_FLIGHT threads at once. Prints the
// number of files and bytes read. Built for Windows and run under Wine by
// the Wine benchmark.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: win32_list_floor FOLDER FILES_IN_FLIGHT\n");
    return 2;
  }
  std::wstring folder = argv[1];
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  int in_flight = std::max(1, _wtoi(argv[2]));

  std::vector<std::wstring> paths;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*.xml").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        paths.push_back(folder + found.cFileName);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }

  std::atomic<std::size_t> next{0}, files{0}, bytes{0};
  auto work = [&] {
    char buffer[4096];
    for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
      HANDLE h = CreateFileW(paths[i].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      DWORD got = 0;
      if (ReadFile(h, buffer, sizeof buffer, &got, nullptr)) bytes += got;
      CloseHandle(h);
      ++files;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < in_flight; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  std::printf("%zu files, %zu bytes\n", files.load(), bytes.load());
  return 0;
}
