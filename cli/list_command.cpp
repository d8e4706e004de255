#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "eskd/listing.h"

namespace cli {

namespace {
// The filter field of the dialog takes at most this many characters.
constexpr std::size_t kMaxFilter = 11;

// Characters, not bytes: the dialog's field counts what the user typed.
std::size_t CountUtf8Characters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::string EscapeField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

int ListCommand(const std::vector<std::string>& args) {
  std::string filter;
  std::optional<std::string> folder;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--orgnr") {
      if (i + 1 == args.size()) return UsageError("--orgnr kräver en text");
      filter = args[++i];
      if (CountUtf8Characters(filter) > kMaxFilter) {
        return UsageError("--orgnr tar högst 11 tecken");
      }
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      return UsageError("okänd flagga: " + a);
    } else {
      if (a == "--") {
        if (++i == args.size()) break;
      }
      if (folder) return UsageError("ange högst en mapp");
      folder = args[i];
    }
  }
  std::optional<std::string> dir = ResolveFolder(folder);
  if (!dir) return kExitFailed;

  // Row by row through stdio's buffer: memory stays with the rows listed.
  std::string line;
  for (const eskd::FileRow& row : eskd::ListFolder(*dir, filter)) {
    line = EscapeField(row.name);
    line += '\t';
    line += EscapeField(row.orgNr);
    line += '\t';
    line += EscapeField(row.period);
    line += '\t';
    line += row.status;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("vorant-cli: kunde inte skriva listan\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace cli
