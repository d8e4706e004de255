#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "dialog/columns.h"
#include "eskd/listing.h"
#include "text/windows1252.h"

namespace cli {

namespace {

// Characters, not bytes: the dialog's field counts what the user typed.
std::size_t CountCharacters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) text::NextCodePoint(text, i);
  return n;
}

bool IsEscaped(char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; }

// Where the first byte to escape stands at or after `from`; npos if none.
std::size_t NextEscaped(std::string_view field, std::size_t from) {
  for (std::size_t i = from; i < field.size(); ++i) {
    if (IsEscaped(field[i])) return i;
  }
  return std::string_view::npos;
}

// A field of a row onto its line, escaped and then shown as `out` shows
// names: most cells hold nothing to escape and go to a file or a pipe,
// and are appended as they are.
void AppendField(std::string& line, const std::string& field, const Output& out) {
  if (!out.terminal() && NextEscaped(field, 0) == std::string_view::npos) {
    line += field;
    return;
  }
  line += Shown(EscapeField(field), out);
}

}  // namespace

std::string EscapeField(const std::string& field) {
  // The runs between the bytes that need it are copied whole.
  std::size_t next = NextEscaped(field, 0);
  if (next == std::string::npos) return field;
  std::string out;
  out.reserve(field.size() + 8);
  std::size_t from = 0;
  while (next != std::string::npos) {
    out.append(field, from, next - from);
    switch (field[next]) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      default: out += "\\r"; break;
    }
    from = next + 1;
    next = NextEscaped(field, from);
  }
  out.append(field, from, std::string::npos);
  return out;
}

int ListCommand(const std::vector<std::string>& args) {
  std::string problem;
  std::optional<SplitArgs> split = Split(args, {{"--orgnr", true}}, problem);
  if (!split) return UsageError(problem);
  if (split->operands.size() > 1) return UsageError("ange högst en mapp");
  std::string typed;
  if (const std::string* value = split->Value("--orgnr")) typed = *value;
  if (CountCharacters(typed) > eskd::kFilterMaxChars) {
    return UsageError("--orgnr tar högst " + std::to_string(eskd::kFilterMaxChars) + " tecken");
  }
  std::optional<std::string> folder = ResolveFolder(
      split->operands.empty() ? std::nullopt : std::optional(split->operands.front()));
  if (!folder) return kExitFailed;

  // The file contents are Windows-1252, so the typed text is compared in
  // that code page, as the dialog's field does; a text it cannot spell
  // begins no organisation number.
  std::optional<std::string> filter = text::Utf8ToCp1252Exact(typed);
  if (!filter) return kExitOk;

  eskd::ListProblems problems;
  std::vector<eskd::FileRow> rows = eskd::ListFolder(*folder, *filter, &problems);
  if (!problems.folder.ok()) {
    Complain("kan inte läsa mappen: " + Failure(problems.folder));
    return kExitFailed;
  }
  // The fields of the list's columns, in their order, as bytes: a script
  // gets a name exactly as it stands on disk, however the dialogs show it.
  Output& out = Out();
  std::string line;
  for (const eskd::FileRow& row : rows) {
    line.clear();
    for (std::size_t column = 0; column < dialog::kColumns.size(); ++column) {
      if (column > 0) line += '\t';
      AppendField(line, row.*dialog::kColumns[column].field, out);
    }
    line += '\n';
    out.Write(line);
  }
  return kExitOk;
}

}  // namespace cli
