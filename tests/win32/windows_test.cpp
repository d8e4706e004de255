// What only Windows does to files and settings: sharing modes held by other
// processes, names outside the ANSI code page, paths past 260 characters,
// hard links, the registry and profile files of the system.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/default_folder.h"
#include "config/settings_source.h"
#include "eskd/adapt.h"
#include "eskd/listing.h"
#include "os/cancel.h"
#include "os/os.h"
#include "tests/support/fixture.h"
#include "text/windows1252.h"

namespace {

namespace fs = std::filesystem;
using eskd::AdaptOutcome;
using testing_fixture::EskdFile;
using testing_fixture::FsPath;
using testing_fixture::Quote;
using testing_fixture::RunCommand;
using testing_fixture::TempDir;

const std::string kCli = VORANT_CLI;

std::wstring Wide(std::string_view utf8) { return text::Utf8ToWide(utf8); }

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(FsPath(folder))) {
    std::u8string n = e.path().filename().u8string();
    names.insert(std::string(n.begin(), n.end()));
  }
  return names;
}

// A file held open by another process, without sharing, until destroyed.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr, my_out = nullptr;
    CreatePipe(&child_in, &to_child_, &inherit, 0);
    CreatePipe(&my_out, &child_out, &inherit, 0);
    SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(my_out, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = child_in;
    start.hStdOutput = child_out;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = Wide(Quote(VORANT_HOLD_FILE) + " " + Quote(path));
    ready_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &start, &process_) != 0;
    CloseHandle(child_in);
    CloseHandle(child_out);
    // The child says "ready" once it holds the file.
    char said[6] = {};
    DWORD n = 0;
    ready_ = ready_ && ReadFile(my_out, said, sizeof said, &n, nullptr) && n == sizeof said;
    CloseHandle(my_out);
  }
  ~HeldFile() {
    CloseHandle(to_child_);  // the child's input ends: it lets go and ends
    if (process_.hProcess) {
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
  }
  bool ready() const { return ready_; }

 private:
  HANDLE to_child_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool ready_ = false;
};

const std::string kFel = EskdFile("3.0", "556677-8899", "201412");

// Another process holding the source or the target open: the copy fails
// with the file-error outcome, the source and an earlier copy keep their
// bytes, and no temporary file is left.
TEST(WindowsSharing, AFileHeldOpenByAnotherProcessFailsTheCopyAndChangesNothing) {
  for (const char* held : {"f.xml", "Anpassad_f.xml"}) {
    TempDir dir;
    dir.Write("f.xml", kFel);
    dir.Write("Anpassad_f.xml", "earlier copy");
    {
      HeldFile holder(dir.Path(held));
      ASSERT_TRUE(holder.ready()) << held;
      eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
      EXPECT_EQ(r.outcome, AdaptOutcome::kFileError) << held;
      EXPECT_EQ(r.error.path, dir.Path(held)) << held;
      EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"f.xml", "Anpassad_f.xml"})) << held;
    }
    // Read once the holder has let go.
    EXPECT_EQ(dir.Read("f.xml"), kFel) << held;
    EXPECT_EQ(dir.Read("Anpassad_f.xml"), "earlier copy") << held;
  }
  // A listed file that another process holds gets no row; the rest stay.
  TempDir dir;
  dir.Write("a.xml", kFel);
  dir.Write("b.xml", kFel);
  dir.Write("c.xml", kFel);
  HeldFile holder(dir.Path("b.xml"));
  ASSERT_TRUE(holder.ready());
  std::vector<std::string> names;
  for (const eskd::FileRow& row : eskd::ListFolder(dir.path(), "")) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "c.xml"}));
}

// A name that the ANSI code page cannot spell is listed, adapted and
// written back under its own name, through the library and the command
// line alike; a folder so named is taken from the command line as well.
TEST(WindowsNames, ANameOutsideWindows1252IsListedAndAdapted) {
  TempDir dir;
  const std::string folder = dir.Path("Bokföring Łódź");
  const std::string name = "Łódź_moms.xml";
  dir.Write("Bokföring Łódź/" + name, kFel);
  std::vector<eskd::FileRow> rows = eskd::ListFolder(folder, "");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, name);

  auto r = RunCommand(kCli + " adapt " + Quote(os::JoinPath(folder, name)));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, eskd::OutcomeText(AdaptOutcome::kCopied, name) + "\n");
  r = RunCommand(kCli + " list " + Quote(folder));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Anpassad_Łódź_moms.xml\t556677-8899\t201412\tOK\n"
            "Łódź_moms.xml\t556677-8899\t201412\tFEL\n");
  // Its header lines hold no "3" but those of the version.
  EXPECT_EQ(dir.Read("Bokföring Łódź/Anpassad_" + name), EskdFile("6.0", "556677-8899", "201412"));
}

// The list order under Wine as on Windows: the list view's comparison, case
// ignored, a name before the longer names it begins with (also past the
// first 16 characters), punctuation before letters and digits.
TEST(WindowsOrder, ANameComesBeforeTheLongerNamesItBeginsWith) {
  TempDir dir;
  const std::vector<std::string> order = {"b.xml",
                                          "moms.xml",
                                          "Moms.xml.xml",
                                          "MOMS.xmlx.xml",
                                          "moms201412kvartal.xml",
                                          "Moms201412kvartal.xml.xml"};
  for (auto name = order.rbegin(); name != order.rend(); ++name) dir.Write(*name, kFel);
  std::vector<std::string> names;
  for (const eskd::FileRow& row : eskd::ListFolder(dir.path(), "")) names.push_back(row.name);
  EXPECT_EQ(names, order);
}

// No 260-character limit: a folder deep enough that its files' paths are
// longer is listed and adapted.
TEST(WindowsPaths, PathsPast260CharactersWork) {
  TempDir dir;
  std::string relative;
  while (relative.size() < 300) relative += std::string(40, 'd') + "/";
  dir.Write(relative + "f.xml", kFel);
  const std::string folder = dir.Path(relative);
  ASSERT_GT(folder.size(), 300u);
  EXPECT_EQ(eskd::ListFolder(folder, "").size(), 1u);
  EXPECT_EQ(eskd::AdaptFile(folder, "f.xml", "FEL").outcome, AdaptOutcome::kCopied);
  // Seen through the system's own long form of the path.
  std::wstring pattern = L"\\\\?\\" + Wide(folder) + L"*";
  std::replace(pattern.begin() + 4, pattern.end(), L'/', L'\\');
  std::set<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    std::wstring n = found.cFileName;
    if (n != L"." && n != L"..") names.insert(text::WideToUtf8(n));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(names, (std::set<std::string>{"f.xml", "Anpassad_f.xml"}));
}

// A path too long for the system to resolve itself is resolved as a
// shorter one is: either separator, doubled ones, "." and ".." (which
// needs no folder of that name), the trailing dots and spaces of the last
// name, and relative to the current folder.
TEST(WindowsPaths, ALongPathIsResolvedAsAShortOneIs) {
  TempDir dir;
  std::string deep;
  while (deep.size() < 300) deep += std::string(40, 'd') + "/";
  dir.Write(deep + "f.xml", kFel);
  std::string deep_back = deep;
  std::replace(deep_back.begin(), deep_back.end(), '/', '\\');
  const std::string detour = std::string(40, 'x') + "\\..\\.\\/";
  const std::string winding = dir.Path(detour + deep_back);
  ASSERT_GT(winding.size(), 300u);
  std::vector<eskd::FileRow> rows = eskd::ListFolder(winding, "");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "f.xml");
  EXPECT_EQ(eskd::ListFolder(winding.substr(0, winding.size() - 1) + ". .", "").size(), 1u);

  wchar_t before[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(dir.path()).c_str()));
  eskd::AdaptResult r = eskd::AdaptFile(detour + deep, "f.xml", "FEL");
  SetCurrentDirectoryW(before);
  EXPECT_EQ(r.outcome, AdaptOutcome::kCopied);
  EXPECT_EQ(dir.Read(deep + "Anpassad_f.xml"), EskdFile("6.0", "556677-8899", "201412"));
}

// A file that only the "\\?\" form can name: the plain form takes a
// device name for the device. Removed again by RemoveLiteral.
void WriteLiteral(const std::string& path, std::string_view bytes) {
  std::wstring p = L"\\\\?\\" + Wide(path);
  std::replace(p.begin() + 4, p.end(), L'/', L'\\');
  HANDLE h =
      CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(h);
}

void RemoveLiteral(const std::string& path) {
  std::wstring p = L"\\\\?\\" + Wide(path);
  std::replace(p.begin() + 4, p.end(), L'/', L'\\');
  DeleteFileW(p.c_str());
}

// Names that Windows would take for something else (a device, a data
// stream of a file, the current folder of a drive) are refused with the
// reason, through the library and the command line alike: nothing is
// read from them and nothing is written.
TEST(WindowsNames, DevicesStreamsAndDriveRelativePathsAreRefused) {
  TempDir dir;
  dir.Write("f.xml", kFel);
  // As Wine shows them from a Linux folder, or NTFS holds them when made
  // through the "\\?\" form.
  const std::vector<std::string> devices = {"con.xml", "NUL .xml", "Com1.XML", "LPT\xC2\xB9.xml"};
  for (const std::string& name : devices) WriteLiteral(dir.Path(name), kFel);
  const std::set<std::string> before = Entries(dir.path());
  ASSERT_EQ(before.size(), devices.size() + 1);

  eskd::ListProblems problems;
  std::vector<eskd::FileRow> rows = eskd::ListFolder(dir.path(), "", &problems);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "f.xml");
  std::set<std::string> refused;
  for (const auto& p : problems.files) {
    EXPECT_EQ(p.error.code, os::kErrDeviceName) << p.name;
    refused.insert(p.name);
  }
  EXPECT_EQ(refused, std::set<std::string>(devices.begin(), devices.end()));
  eskd::AdaptResult adapted = eskd::AdaptFile(dir.path(), "con.xml", "FEL");
  EXPECT_EQ(adapted.outcome, AdaptOutcome::kFileError);
  EXPECT_EQ(adapted.error.code, os::kErrDeviceName);

  struct Case {
    std::string path;
    int code;
  } paths[] = {
      {dir.Path("NUL"), os::kErrDeviceName},
      {dir.Path("aux.xml"), os::kErrDeviceName},
      {dir.Path("f.xml:hidden"), os::kErrStreamName},
      {dir.Path("f.xml::$DATA"), os::kErrStreamName},
      {dir.path().substr(0, 2) + "f.xml", os::kErrDriveRelative},
  };
  for (const Case& c : paths) {
    os::Result<os::File> file = os::OpenForReading(c.path);
    EXPECT_EQ(file.error().code, c.code) << c.path << ": " << file.error().Text();
    EXPECT_EQ(file.error().path, c.path);
    os::Result<os::Folder> folder = os::Folder::Open(c.path);
    EXPECT_EQ(folder.error().code, c.code) << c.path << ": " << folder.error().Text();
  }

  // The command line says why, per file, and goes on with the others.
  const std::string device_text = os::Error(os::kErrDeviceName).Text();
  struct CliCase {
    std::string file;
    std::string text;
  } cli[] = {
      {dir.Path("con.xml"), device_text},
      {dir.Path("f.xml:hidden"), os::Error(os::kErrStreamName).Text()},
      {dir.path().substr(0, 2) + "f.xml", os::Error(os::kErrDriveRelative).Text()},
  };
  for (const CliCase& c : cli) {
    auto r = RunCommand(kCli + " adapt " + Quote(c.file));
    EXPECT_EQ(r.exit_code, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_NE(r.err.find(c.file + " (" + c.text + ")"), std::string::npos) << r.err;
  }
  auto r = RunCommand(kCli + " list " + Quote(dir.Path("nul")));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(device_text), std::string::npos) << r.err;
  r = RunCommand(kCli + " list " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "f.xml\t556677-8899\t201412\tFEL\n");

  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_EQ(dir.Read("f.xml"), kFel);
  for (const std::string& name : devices) RemoveLiteral(dir.Path(name));
}

// The open folder is pinned: nobody can rename it away while it is used,
// so the steps inside it reach the folder that was listed.
TEST(WindowsPaths, AnOpenFolderCannotBeRenamedAway) {
  TempDir dir;
  dir.MakeDir("folder");
  os::Result<os::Folder> folder = os::Folder::Open(dir.Path("folder"));
  ASSERT_TRUE(folder) << folder.error().Text();
  EXPECT_FALSE(MoveFileExW(Wide(dir.Path("folder")).c_str(), Wide(dir.Path("moved")).c_str(), 0));
  EXPECT_TRUE(dir.Exists("folder"));
}

// A target that is the source itself, through a hard link, is refused:
// the source keeps its bytes.
TEST(WindowsPaths, ATargetHardLinkedToTheSourceIsRefused) {
  TempDir dir;
  dir.Write("f.xml", kFel);
  ASSERT_TRUE(CreateHardLinkW(Wide(dir.Path("Anpassad_f.xml")).c_str(),
                              Wide(dir.Path("f.xml")).c_str(), nullptr));
  eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
  EXPECT_EQ(r.outcome, AdaptOutcome::kFileError);
  EXPECT_EQ(r.error.code, os::kErrSameFile);
  EXPECT_EQ(r.error.path, dir.Path("Anpassad_f.xml"));
  EXPECT_EQ(dir.Read("f.xml"), kFel);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"f.xml", "Anpassad_f.xml"}));
}

// A reader that shares reading and removal of the earlier copy but not
// writing: the copy does not replace it, as a program writing it in place
// could not open it either.
TEST(WindowsRights, AnEarlierCopyThatMayNotBeWrittenIsNotReplaced) {
  TempDir dir;
  dir.Write("f.xml", kFel);
  dir.Write("Anpassad_f.xml", "earlier copy");
  HANDLE reader = CreateFileW(Wide(dir.Path("Anpassad_f.xml")).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  eskd::AdaptResult r = eskd::AdaptFile(dir.path(), "f.xml", "FEL");
  CloseHandle(reader);
  EXPECT_EQ(r.outcome, AdaptOutcome::kFileError);
  EXPECT_EQ(r.error.path, dir.Path("Anpassad_f.xml"));
  EXPECT_EQ(dir.Read("Anpassad_f.xml"), "earlier copy");
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"f.xml", "Anpassad_f.xml"}));
}

// The Linux path of a Windows path, under Wine; empty elsewhere.
std::string UnixPath(const std::string& path) {
  using ToUnix = char* (*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return {};
  char* unix_path = to_unix(Wide(path).c_str());
  if (!unix_path) return {};
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Gives file `from` of `folder` the name `to` exactly as written, through
// Linux's own mv under Wine: Windows itself would take a name that
// differs in case alone for the file already there.
bool RenameExactly(const TempDir& folder, const std::string& from, const std::string& to) {
  const std::string unix_folder = UnixPath(folder.path());
  if (unix_folder.empty()) return false;
  // Wine's start runs a Linux program named by its Linux path.
  RunCommand("start /wait /unix /bin/mv " + Quote(unix_folder + "/" + from) + " " +
             Quote(unix_folder + "/" + to));
  return !folder.Exists(from);
}

// "Case.xml" and "case.xml" in one folder (under Wine on a Linux file
// system): the copy of one takes "Anpassad_Case.xml"; the other's copy
// would land under that same name, which the system gives back for
// "Anpassad_case.xml", and is a failure that changes nothing.
TEST(WindowsNames, ACopyUnderANameThatDiffersInCaseIsAFailure) {
  TempDir dir;
  dir.Write("Case.xml", EskdFile("3.0", "111111-1111", "201412"));
  dir.Write("other.xml", EskdFile("3.0", "222222-2222", "201412"));
  if (!RenameExactly(dir, "other.xml", "case.xml") || !dir.Exists("Case.xml")) {
    GTEST_SKIP() << "not under Wine on a file system that keeps case";
  }
  std::vector<eskd::FileRow> rows = eskd::ListFolder(dir.path(), "");
  ASSERT_EQ(rows.size(), 2u);
  eskd::AdaptResult first = eskd::AdaptFile(dir.path(), rows[0].name, "FEL");
  eskd::AdaptResult second = eskd::AdaptFile(dir.path(), rows[1].name, "FEL");
  EXPECT_EQ(first.outcome, AdaptOutcome::kCopied) << rows[0].name;
  EXPECT_EQ(second.outcome, AdaptOutcome::kFileError) << rows[1].name;
  EXPECT_EQ(second.error.code, os::kErrOtherName);
  EXPECT_EQ(second.error.path, dir.Path("Anpassad_" + rows[1].name));
  EXPECT_EQ(Entries(dir.path()),
            (std::set<std::string>{"Case.xml", "case.xml", "Anpassad_" + rows[0].name}));
  const std::string first_org = rows[0].org_number;
  EXPECT_EQ(dir.Read("Anpassad_" + rows[0].name), EskdFile("6.0", first_org, "201412"));

  // vorant-cli says so: one success, one failure with the write-failure
  // message, exit 1.
  auto r = RunCommand(kCli + " adapt --all " + Quote(dir.path()));
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("har skapats"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Fel vid läsning/skrivning av fil."), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("Anpassad_" + rows[0].name), EskdFile("6.0", first_org, "201412"));
}

// A copy ended from outside before it is complete leaves nothing behind:
// the system removes the unfinished file with the ended process.
TEST(WindowsCopy, AnEndedCopyLeavesNoTemporaryFile) {
  TempDir dir;
  std::string big = kFel;
  const std::string row = "    <Rad>" + std::string(100, '3') + "</Rad>\r\n";
  big.reserve(64 << 20);
  while (big.size() < (64 << 20)) big += row;
  dir.Write("f.xml", big);
  dir.Write("Anpassad_f.xml", "earlier copy");

  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  std::wstring line = Wide(kCli + " adapt " + Quote(dir.Path("f.xml")));
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &start, &process));
  // End it once it writes its temporary file: by then the file is marked
  // for deletion. Windows refuses to say anything of a file so marked;
  // Wine tells its size. The moment the file merely exists is too early:
  // it is created and marked in two steps.
  bool seen = false;
  while (!seen && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    for (const std::string& name : Entries(dir.path())) {
      if (!name.starts_with(".vorant-")) continue;
      WIN32_FILE_ATTRIBUTE_DATA data;
      bool known = GetFileAttributesExW(Wide(dir.Path(name)).c_str(), GetFileExInfoStandard, &data);
      seen = seen || (known ? data.nFileSizeLow > 0 || data.nFileSizeHigh > 0
                            : GetLastError() == ERROR_ACCESS_DENIED);
    }
  }
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(seen) << "the copy ended before it could be stopped";
  // The server may close the ended process's handles a moment later.
  std::set<std::string> entries;
  for (int i = 0; i < 100; ++i) {
    entries = Entries(dir.path());
    if (entries.size() == 2) break;
    Sleep(20);
  }
  EXPECT_EQ(entries, (std::set<std::string>{"f.xml", "Anpassad_f.xml"}));
  EXPECT_EQ(dir.Read("Anpassad_f.xml"), "earlier copy");
}

// A read that waits in the system is cancelled on its own thread when the
// task it works for is cancelled (CancelSynchronousIo): a pipe that nobody
// writes to stands for a share that does not answer. A thread that has
// stopped working for the task is left alone, whatever it waits in.
TEST(WindowsCancel, AReadWaitingInTheSystemIsCancelledOnItsThread) {
  struct Case {
    const char* what;
    bool works_while_reading;  // the read is made inside the Worker
    int code;                  // what the read gives after Cancel
  } cases[] = {
      {"working for the task", true, os::kErrCancelled},
      {"no longer working for it", false, 0},
  };
  for (const Case& c : cases) {
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    const os::File reader(reinterpret_cast<os::File::Handle>(read_end), "pipe");
    os::CallCanceller task;
    std::atomic<bool> reading{false};
    std::promise<os::Error> result;
    std::future<os::Error> got = result.get_future();
    std::thread thread([&] {
      std::optional<os::CallCanceller::Worker> worker(std::in_place, &task);
      if (!c.works_while_reading) worker.reset();
      reading = true;
      char byte;
      os::Result<std::size_t> n = reader.Read(&byte, 1);
      result.set_value(n ? os::Error{} : n.error());
    });
    while (!reading) Sleep(1);
    // Time to enter the read; one that has not yet would be stopped by the
    // task's mark instead, with the same code.
    Sleep(200);
    task.Cancel();
    // A read left alone takes the byte written now; a cancelled one that
    // is not back after a while gets it too, and the check below fails.
    DWORD written = 0;
    if (c.code == 0 || got.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      WriteFile(write_end, "x", 1, &written, nullptr);
    }
    thread.join();
    EXPECT_EQ(got.get().code, c.code) << c.what;
    CloseHandle(write_end);
  }
}

// The settings of the system: values added with reg.exe in both registry
// views, profile files in the Windows directory written as Windows-1252.
class WindowsSettings : public ::testing::Test {
 protected:
  static constexpr const char* kKey =
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe";

  void TearDown() override {
    for (const char* view : {"/reg:32", "/reg:64"})
      Reg(std::string("delete ") + Quote(kKey) + " /f " + view);
    for (const char* profile : {"lumobok.ini", "lumofor.ini"})
      fs::remove(WindowsFolder() / profile);
  }

  static void Reg(const std::string& args) { RunCommand("reg.exe " + args); }
  static void SetBokIni(const std::string& value, const char* view) {
    RunCommand("reg.exe add " + Quote(kKey) + " /v BokIni /t REG_SZ /d " + Quote(value) + " /f " +
               view);
  }

  static fs::path WindowsFolder() {
    wchar_t folder[MAX_PATH];
    UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    return fs::path(std::wstring(folder, n));
  }

  // A profile file whose "Path" is `path` written in Windows-1252.
  static void WriteProfile(const fs::path& file, const std::string& path) {
    std::ofstream f(file, std::ios::binary);
    f << "[Company]\r\nPath=" << text::Utf8ToCp1252(path) << "\r\n";
  }

  static std::string DefaultFolderByCli() {
    auto r = RunCommand(kCli + " default-folder");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  TempDir dir;
};

TEST_F(WindowsSettings, TheRegistryIsReadIn32BitViewFirstThenThe64BitView) {
  const std::string program = dir.Path("Program") + "\\";
  const std::string program64 = dir.Path("Program64") + "\\";
  dir.Write("Program/LumoBok.ini", "[Company]\r\nPath=D:\\Data\\Firma32\r\n");
  dir.Write("Program64/LumoBok.ini", "[Company]\r\nPath=D:\\Data\\Firma64\r\n");
  auto source = config::MakeSystemSettingsSource();

  EXPECT_EQ(DefaultFolderByCli(), "C:\\\n");
  SetBokIni(program64, "/reg:64");
  EXPECT_EQ(config::GetAppPathsFolder(*source), "D:\\Data\\Firma64\\eSKD");
  SetBokIni(program, "/reg:32");
  EXPECT_EQ(config::GetAppPathsFolder(*source), "D:\\Data\\Firma32\\eSKD");
  EXPECT_EQ(DefaultFolderByCli(), "D:\\Data\\Firma32\\eSKD\n");

  // A value that does not fit 260 bytes is none; the other view is not asked.
  SetBokIni(std::string(260, 'x'), "/reg:32");
  EXPECT_EQ(source->RegistryValue(
                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe", "BokIni"),
            std::nullopt);
  SetBokIni(std::string(259, 'x'), "/reg:32");
  EXPECT_EQ(source->RegistryValue(
                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumoBok.Exe", "BokIni"),
            std::string(259, 'x'));
}

TEST_F(WindowsSettings, ProfilesInTheWindowsFolderAreWindows1252AndTheFolderMustExist) {
  // "lumobok.ini" names a folder that exists, with an "ESKD" beneath it in
  // another case: the text as written, with "\ESKD", is the folder.
  dir.MakeDir("Bokföring/Företag/eskd");
  const std::string company = dir.Path("Bokföring\\Företag");
  WriteProfile(WindowsFolder() / "lumobok.ini", company);
  EXPECT_EQ(DefaultFolderByCli(), company + "\\ESKD\n");
  auto r = RunCommand(kCli + " list");
  EXPECT_EQ(r.exit_code, 0) << r.err;

  // Without "ESKD" beneath it, the bare folder.
  fs::remove(FsPath(dir.Path("Bokföring/Företag/eskd")));
  EXPECT_EQ(DefaultFolderByCli(), company + "\n");

  // A "Path" in "lumobok.ini" that names no folder: "lumofor.ini" is not
  // read, and the start folder stays.
  WriteProfile(WindowsFolder() / "lumobok.ini", dir.Path("missing"));
  WriteProfile(WindowsFolder() / "lumofor.ini", company);
  EXPECT_EQ(DefaultFolderByCli(), "C:\\\n");
  fs::remove(WindowsFolder() / "lumobok.ini");
  EXPECT_EQ(DefaultFolderByCli(), company + "\n");
}

}  // namespace
