// Temporary folders and files for tests.
#pragma once

#include <string>
#include <string_view>

namespace testing_fixture {

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(std::string_view name) const;  // path_ + "/" + name

  // Writes `bytes` to file `name` (folders on the way are made).
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;  // all bytes; "" if missing
  bool Exists(std::string_view name) const;
  void MakeDir(std::string_view name) const;

 private:
  std::string path_;
};

// An eSKD upload with CR LF line ends, as accounting programs write them.
// `version` is "3.0" or "6.0".
std::string EskdFile(std::string_view version, std::string_view orgnr,
                     std::string_view period);

// The text of the command's standard output and its exit code.
struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
RunResult RunCommand(const std::string& command_line);

// `s` in single quotes for a shell command line.
std::string Quote(const std::string& s);

// A test name made of the letters and digits of a case description.
std::string CaseName(std::string_view what);

}  // namespace testing_fixture
