// What vorant-cli writes: standard output for results, standard error for
// failures, each through a buffer that remembers a failed write, so that
// a full disk or a closed pipe ends in a failure, never in a success.
#pragma once

#include <string>
#include <string_view>

#include "os/os.h"

namespace cli {

class Output {
 public:
  explicit Output(os::Stream stream);
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view bytes);
  // Writes what is buffered; false when any write so far failed.
  bool Flush();
  // Whether the stream is a terminal, where names are shown escaped.
  bool terminal() const { return terminal_; }

 private:
  os::Stream stream_;
  bool terminal_;
  os::Error error_;
  std::string buffer_;
};

Output& Out();
Output& Err();

// "vorant-cli: <message>" on standard error.
void Complain(std::string_view message);

// "<path> (<the error's text>)", the path as shown on standard error:
// every message about a failed file operation is built here.
std::string Failure(const os::Error& error);

// A name as it may be shown on `to`: on a terminal every control character
// is written \xHH, so that a name never drives the terminal; elsewhere the
// bytes as they are.
std::string Shown(std::string_view name, const Output& to);

// Flushes both streams; on a failed write to standard output says so on
// standard error and turns `exit_code` into a failure.
int Finish(int exit_code);

}  // namespace cli
