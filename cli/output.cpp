#include "cli/output.h"

#include <cstdio>

namespace cli {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

Output::Output(os::Stream stream) : stream_(stream), terminal_(os::IsTerminal(stream)) {
  buffer_.reserve(kBufferSize);
}

void Output::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    if (error_.ok()) error_ = os::WriteStream(stream_, bytes);
    return;
  }
  buffer_.append(bytes);
}

bool Output::Flush() {
  if (!buffer_.empty() && error_.ok()) error_ = os::WriteStream(stream_, buffer_);
  buffer_.clear();
  return error_.ok();
}

Output& Out() {
  static Output out(os::Stream::kOut);
  return out;
}

Output& Err() {
  static Output err(os::Stream::kErr);
  return err;
}

void Complain(std::string_view message) {
  Output& err = Err();
  err.Write("vorant-cli: ");
  err.Write(message);
  err.Write("\n");
  // Failures show at once, in their place among the results.
  err.Flush();
}

std::string Shown(std::string_view name, const Output& to) {
  if (!to.terminal()) return std::string(name);
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // C1 controls in UTF-8 (U+0080 to U+009F) drive terminals as well.
    bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      if (c1) c = static_cast<unsigned char>(name[++i]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string Failure(const os::Error& error) {
  return Shown(error.path, Err()) + " (" + error.Text() + ")";
}

int Finish(int exit_code) {
  if (!Out().Flush()) {
    Complain("kunde inte skriva till standard ut");
    exit_code = exit_code == 0 ? 1 : exit_code;
  }
  Err().Flush();
  return exit_code;
}

}  // namespace cli
