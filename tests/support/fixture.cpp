#include "tests/support/fixture.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "os/os.h"
#include "text/windows1252.h"

namespace testing_fixture {

namespace fs = std::filesystem;

fs::path FsPath(std::string_view path) {
#ifdef _WIN32
  return fs::path(std::u8string(path.begin(), path.end()));
#else
  return fs::path(std::string(path));
#endif
}

namespace {

std::string Utf8(const fs::path& path) {
  std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "vorant-test-%08x", static_cast<unsigned>(random()));
    fs::path p = fs::temp_directory_path() / name;
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = Utf8(p);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without write bits behind, and on Windows a
  // read-only file cannot be removed.
  for (auto it = fs::recursive_directory_iterator(FsPath(path_), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
#ifdef _WIN32
    const bool writable_first = !it->is_symlink(ec);
#else
    const bool writable_first = it->is_directory(ec) && !it->is_symlink(ec);
#endif
    if (writable_first) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(FsPath(path_), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(FsPath(path_), ec);
}

std::string TempDir::Path(std::string_view name) const { return os::JoinPath(path_, name); }

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  fs::path p = FsPath(Path(name));
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("write " + Utf8(p));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream f(FsPath(Path(name)), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(FsPath(Path(name)), ec));
}

void TempDir::MakeDir(std::string_view name) const { fs::create_directories(FsPath(Path(name))); }

void TempDir::Remove(std::string_view name) const { fs::remove(FsPath(Path(name))); }

std::string EskdFile(std::string_view version, std::string_view orgnr, std::string_view period) {
  std::string v(version);
  std::string dtd = v == "3.0" ? "eSKDUpload_3p0.dtd" : "eSKDUpload_6p0.dtd";
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
  s += "<!DOCTYPE eSKDUpload PUBLIC \"-//Skatteverket, Sweden//DTD Skatteverket eSKDUpload-DTD "
       "Version " +
       v + "//SV\" \"https://www.skatteverket.se/eskd/" + dtd + "\">\r\n";
  s += "<eSKDUpload Version=\"" + v + "\">\r\n";
  s += "  <OrgNr>" + std::string(orgnr) + "</OrgNr>\r\n";
  s += "  <Moms>\r\n";
  s += "    <Period>" + std::string(period) + "</Period>\r\n";
  s += "    <ForsMomsEjAnnan>125000</ForsMomsEjAnnan>\r\n";
  s += "    <MomsUtgHog>31250</MomsUtgHog>\r\n";
  s += "    <MomsIngAvdr>12000</MomsIngAvdr>\r\n";
  s += "    <MomsBetala>19250</MomsBetala>\r\n";
  s += "  </Moms>\r\n";
  s += "</eSKDUpload>\r\n";
  return s;
}

RunResult RunCommand(const std::string& command_line) { return RunCommandIn("", command_line); }

#ifdef _WIN32

namespace {

std::wstring Wide(std::string_view utf8) { return text::Utf8ToWide(utf8); }

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult RunCommandIn(const std::string& dir, const std::string& command_line) {
  TempDir io;
  HANDLE in = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = Inheritable(io.Path("out"), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = Inheritable(io.Path("err"), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  std::wstring line = Wide(command_line);
  // A program named from the root of the current drive (as the build
  // names it under Wine) is named from its drive, so that it is still
  // found when the child starts in a folder on another drive.
  if (!line.empty() && line[0] == L'/') {
    std::size_t end = line.find(L' ');
    std::wstring program = line.substr(0, end);
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(program.c_str(), MAX_PATH, full, nullptr);
    if (n > 0 && n < MAX_PATH) line.replace(0, program.size(), full);
  }
  std::wstring folder = Wide(dir);
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                dir.empty() ? nullptr : folder.c_str(), &start, &process);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  RunResult r;
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) r.exit_code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  r.out = io.Read("out");
  r.err = io.Read("err");
  return r;
}

#else

RunResult RunCommandIn(const std::string& dir, const std::string& command_line) {
  TempDir io;
  std::string out = io.Path("out"), err = io.Path("err");
  std::string line = command_line + " >" + out + " 2>" + err + " </dev/null";
  if (!dir.empty()) line = "cd " + Quote(dir) + " && " + line;
  int status = std::system(line.c_str());
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = io.Read("out");
  r.err = io.Read("err");
  return r;
}

#endif

}  // namespace testing_fixture

namespace testing_fixture {

std::string Quote(const std::string& s) {
#ifdef _WIN32
  // Backslashes are literal unless they precede a quote: there they, and
  // the quote, are escaped.
  std::string q = "\"";
  std::size_t backslashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, '\\');
  return q + "\"";
#else
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
#endif
}

std::string CaseName(std::string_view what) {
  std::string name;
  bool up = true;
  for (char c : what) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += up && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      up = false;
    } else {
      up = true;
    }
  }
  return name.empty() ? "Case" : name;
}

}  // namespace testing_fixture
