// Line reading and recognition over arbitrary bytes. The first byte picks
// the filter's length, the filter's bytes follow, the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "eskd/line_reader.h"
#include "eskd/summary.h"
#include "fuzz/check.h"
#include "fuzz/lines.h"

using fuzz::Check;

namespace {

bool Same(const eskd::FileSummary& a, const eskd::FileSummary& b) {
  return a.recognised == b.recognised && a.version == b.version && a.org_number == b.org_number &&
         a.period == b.period;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::size_t filter_size = static_cast<unsigned char>(in[0]) % 12;
  in.remove_prefix(1);
  if (in.size() < filter_size) return 0;
  std::string_view filter = in.substr(0, filter_size);
  std::string_view file = in.substr(filter_size);

  eskd::LineReader memory(file);
  os::Result<eskd::FileSummary> s = eskd::ReadFileSummary(memory, filter, eskd::kWantedPeriod);
  Check(s.ok());
  Check(s->org_number.size() <= 11 && s->period.size() <= 6);
  Check(s->version == 3 || s->version == 6);
  if (s->Listable()) {
    Check(s->period == eskd::kWantedPeriod);
    Check(std::string_view(s->org_number).substr(0, filter.size()) == filter);
  }

  // Read from a file with the smallest buffer: every line end and CR can
  // fall on a buffer boundary, and the result must not change.
  os::File fd(::memfd_create("fuzz", MFD_CLOEXEC));
  if (!fd.is_open()) return 0;
  if (::write(static_cast<int>(fd.handle()), file.data(), file.size()) ==
          static_cast<ssize_t>(file.size()) &&
      ::lseek(static_cast<int>(fd.handle()), 0, SEEK_SET) == 0) {
    eskd::LineReader buffered(&fd, 64);
    os::Result<eskd::FileSummary> t = eskd::ReadFileSummary(buffered, filter, eskd::kWantedPeriod);
    Check(t.ok() && Same(*s, *t));
    // And the rest of the lines, too.
    std::string a, b;
    for (;;) {
      auto ra = fuzz::NextLine(memory, a);
      auto rb = fuzz::NextLine(buffered, b);
      Check(ra == rb && a == b);
      Check(a.find('\n') == std::string::npos && a.find('\x1A') == std::string::npos);
      if (ra != eskd::LineReader::Result::kLine) break;
    }
  }
  return 0;
}
