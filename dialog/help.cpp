#include "dialog/help.h"

#include "eskd/summary.h"
#include "text/windows1252.h"

namespace dialog {
namespace {

// One paragraph per line; the box breaks them to a readable width. The
// period is the one the list shows, named between the two parts.
constexpr std::string_view kHelpBeforePeriod =
    "VORANT visar eSKD-filerna (momsdeklarationer för perioden ";
constexpr std::string_view kHelpAfterPeriod =
    ") i en mapp. "
    "Status OK betyder att filen har eSKD version 6.0 och kan laddas upp. "
    "Status FEL betyder att filen fortfarande har version 3.0 och behöver anpassas.\n"
    "\n"
    "Så anpassar du en fil:\n"
    "1. Klicka på Bläddra... och välj mappen med eSKD-filerna.\n"
    "2. Skriv vid behov början av ett organisationsnummer för att korta listan.\n"
    "3. Markera en fil med status FEL.\n"
    "4. Klicka på Anpassa eSKD-fil.\n"
    "\n"
    "En kopia med namnet Anpassad_<filnamn> skapas i samma mapp och visas i listan "
    "med status OK. Ladda upp kopian på Skatteverkets webbplats. "
    "Originalfilen ändras inte.";

std::size_t CountChars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) text::NextCodePoint(s, i);
  return n;
}

void WrapLine(std::string_view line, std::size_t max_chars, std::string& out) {
  std::size_t used = 0;  // characters on the output line so far
  bool first = true;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    const std::size_t chars = CountChars(word);
    if (!first && used + 1 + chars > max_chars) {
      out += '\n';
      used = 0;
      first = true;
    }
    if (!first) {
      out += ' ';
      ++used;
    }
    out += word;
    used += chars;
    first = false;
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
}

}  // namespace

std::string WrapLines(std::string_view text, std::size_t max_chars) {
  std::string out;
  out.reserve(text.size() + text.size() / max_chars + 1);
  for (;;) {
    const std::size_t end = text.find('\n');
    WrapLine(text.substr(0, end), max_chars, out);
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

const std::string& HelpText() {
  static const std::string text =
      WrapLines(std::string(kHelpBeforePeriod).append(eskd::kWantedPeriod).append(kHelpAfterPeriod),
                kHelpLineChars);
  return text;
}

}  // namespace dialog
