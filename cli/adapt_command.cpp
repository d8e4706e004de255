#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "eskd/adapt.h"
#include "eskd/listing.h"

namespace cli {

namespace {

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Adapts one row as the dialog's button does with that row selected.
// True when the file ends in a complete copy or needs nothing.
bool AdaptRow(const std::string& folder, const eskd::FileRow& row) {
  eskd::AdaptResult result = eskd::AdaptFile(folder, row.name, row.status);
  Print(eskd::OutcomeText(result.outcome, row.name));
  if (result.outcome == eskd::AdaptOutcome::kFileError && result.error != 0) {
    std::fprintf(stderr, "vorant-cli: %s: %s\n", eskd::JoinPath(folder, row.name).c_str(),
                 std::strerror(result.error));
  }
  return result.outcome == eskd::AdaptOutcome::kCopied ||
         result.outcome == eskd::AdaptOutcome::kNothingToDo;
}

// "dir/name" splits at the last "/"; a bare name lies in ".".
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

int AdaptAll(const std::optional<std::string>& given) {
  std::optional<std::string> folder = ResolveFolder(given);
  if (!folder) return kExitFailed;
  bool all_done = true;
  int adapted = 0;
  for (const eskd::FileRow& row : eskd::ListFolder(*folder, "")) {
    if (row.status != eskd::kStatusFel) continue;
    all_done = AdaptRow(*folder, row) && all_done;
    ++adapted;
  }
  if (adapted == 0) Print("Inga filer med status FEL i " + *folder + ".");
  return all_done ? kExitOk : kExitFailed;
}

}  // namespace

int AdaptCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool all = false;
  bool options_end = false;
  for (const std::string& a : args) {
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && a == "--all") {
      all = true;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      return UsageError("okänd flagga: " + a);
    } else {
      files.push_back(a);
    }
  }
  if (all) {
    if (files.size() > 1) return UsageError("adapt --all tar högst en mapp");
    return AdaptAll(files.empty() ? std::nullopt : std::optional<std::string>(files.front()));
  }
  if (files.empty()) return UsageError("ange minst en fil");

  // Each folder is listed once, before any copy is written, as the dialog
  // shows it when the button is pressed.
  std::map<std::string, std::vector<eskd::FileRow>> lists;
  bool all_done = true;
  for (const std::string& file : files) {
    std::string folder, name;
    SplitPath(file, folder, name);
    auto it = lists.find(folder);
    if (it == lists.end()) it = lists.emplace(folder, eskd::ListFolder(folder, "")).first;
    const eskd::FileRow* row = nullptr;
    for (const eskd::FileRow& r : it->second) {
      if (r.name == name) row = &r;
    }
    if (!row) {
      std::fprintf(stderr, "vorant-cli: %s finns inte i listan över eSKD-filer för perioden 201412\n",
                   file.c_str());
      all_done = false;
      continue;
    }
    all_done = AdaptRow(folder, *row) && all_done;
  }
  return all_done ? kExitOk : kExitFailed;
}

}  // namespace cli
