// Temporary folders and files for tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_fixture {

// The file-system path of UTF-8 text `path`, on every system (on Windows a
// plain std::string would be read in the ANSI code page).
std::filesystem::path FsPath(std::string_view path);

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(std::string_view name) const;  // path_, a separator, name

  // Writes `bytes` to file `name` (folders on the way are made).
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;  // all bytes; "" if missing
  bool Exists(std::string_view name) const;
  void MakeDir(std::string_view name) const;
  void Remove(std::string_view name) const;  // a file or an empty folder

 private:
  std::string path_;
};

// An eSKD upload with CR LF line ends, as accounting programs write them.
// `version` is "3.0" or "6.0".
std::string EskdFile(std::string_view version, std::string_view orgnr, std::string_view period);

// The text of the command's standard output and error and its exit code.
// Standard input is empty. On POSIX the command line is a shell's; on
// Windows it is the program's own, started without a shell (build it from
// a program path and Quote()d words only).
struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
RunResult RunCommand(const std::string& command_line);
// The same, started in folder `dir`.
RunResult RunCommandIn(const std::string& dir, const std::string& command_line);

// `s` as one word of a command line: in single quotes for a POSIX shell,
// in double quotes as Windows programs split their command line.
std::string Quote(const std::string& s);

// A test name made of the letters and digits of a case description.
std::string CaseName(std::string_view what);

}  // namespace testing_fixture
