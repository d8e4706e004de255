#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "eskd/adapt.h"
#include "eskd/listing.h"
#include "eskd/summary.h"
#include "eskd/texts.h"

namespace cli {

namespace {

// One folder, opened once: it is listed, and every copy is written
// relative to that same handle.
struct OpenFolder {
  os::Folder handle;
  std::vector<eskd::FileRow> rows;
  eskd::ListProblems problems;
};

bool Open(const std::string& path, OpenFolder& folder) {
  os::Result<os::Folder> opened = os::Folder::Open(path);
  if (!opened) {
    Complain("kan inte läsa mappen: " + Failure(opened.error()));
    return false;
  }
  folder.handle = std::move(*opened);
  folder.rows = eskd::ListFolder(folder.handle, "", &folder.problems);
  if (!folder.problems.folder.ok()) {
    Complain("kan inte läsa mappen: " + Failure(folder.problems.folder));
    return false;
  }
  return true;
}

// Adapts one row as the dialog's button does with that row selected.
// True when the file ends in a complete copy or needs nothing. Success
// goes to standard output; a failure goes to standard error, each line
// naming its file: the outcome's text after the source's path, then, for
// a failed file operation, the path where it failed and why.
bool AdaptRow(OpenFolder& folder, const eskd::FileRow& row) {
  eskd::AdaptResult result = eskd::AdaptFile(folder.handle, row.name, row.status);
  const bool done = result.outcome == eskd::AdaptOutcome::kCopied ||
                    result.outcome == eskd::AdaptOutcome::kNothingToDo;
  if (done) {
    Out().Write(eskd::OutcomeText(result.outcome, Shown(row.name, Out())) + "\n");
    return true;
  }
  Complain(Shown(folder.handle.PathOf(row.name), Err()) + ": " +
           eskd::OutcomeText(result.outcome, Shown(row.name, Err())));
  if (result.outcome == eskd::AdaptOutcome::kFileError) Complain(Failure(result.error));
  return false;
}

// Each "*.xml" file the listing could not read is a failure of its own.
bool ReportUnreadable(const OpenFolder& folder) {
  for (const auto& file : folder.problems.files) {
    Complain("kan inte läsa " + Failure(file.error));
  }
  return folder.problems.files.empty();
}

int AdaptAll(const std::optional<std::string>& given) {
  std::optional<std::string> path = ResolveFolder(given);
  if (!path) return kExitFailed;
  OpenFolder folder;
  if (!Open(*path, folder)) return kExitFailed;
  bool all_done = ReportUnreadable(folder);
  int adapted = 0;
  for (const eskd::FileRow& row : folder.rows) {
    if (row.status != eskd::kStatusFel) continue;
    all_done = AdaptRow(folder, row) && all_done;
    ++adapted;
  }
  if (adapted == 0 && all_done) {
    Out().Write("Inga filer med status FEL i " + Shown(*path, Out()) + ".\n");
  }
  return all_done ? kExitOk : kExitFailed;
}

}  // namespace

int AdaptCommand(const std::vector<std::string>& args) {
  std::string problem;
  std::optional<SplitArgs> split = Split(args, {{"--all", false}}, problem);
  if (!split) return UsageError(problem);
  const std::vector<std::string>& files = split->operands;
  if (split->Has("--all")) {
    if (files.size() > 1) return UsageError("adapt --all tar högst en mapp");
    return AdaptAll(files.empty() ? std::nullopt : std::optional(files.front()));
  }
  if (files.empty()) return UsageError("ange minst en fil");

  // Each folder is listed once, before any copy is written, as the dialog
  // shows it when the button is pressed.
  std::map<std::string, OpenFolder> folders;
  bool all_done = true;
  for (const std::string& file : files) {
    // A name the system would take for a device or a stream is refused
    // before anything is opened.
    if (os::Error refused = os::CheckPath(file); !refused.ok()) {
      Complain("kan inte anpassa " + Failure(refused));
      all_done = false;
      continue;
    }
    os::SplitResult split_path = os::SplitPath(file);
    auto it = folders.find(split_path.folder);
    if (it == folders.end()) {
      it = folders.try_emplace(split_path.folder).first;
      Open(split_path.folder, it->second);
    }
    OpenFolder& folder = it->second;
    if (!folder.handle.is_open() || !folder.problems.folder.ok()) {
      all_done = false;
      continue;
    }
    const eskd::FileRow* row = nullptr;
    for (const eskd::FileRow& r : folder.rows) {
      if (r.name == split_path.name) row = &r;
    }
    // A file the listing could not read is told by the system's reason,
    // not as if it were no eSKD file.
    const eskd::ListProblems::Unreadable* unreadable = nullptr;
    for (const auto& problem : folder.problems.files) {
      if (problem.name == split_path.name) unreadable = &problem;
    }
    if (!row && unreadable) {
      Complain("kan inte läsa " + Failure(unreadable->error));
      all_done = false;
      continue;
    }
    if (!row) {
      Complain(Shown(file, Err()) + " finns inte i listan över eSKD-filer för perioden " +
               std::string(eskd::kWantedPeriod));
      all_done = false;
      continue;
    }
    all_done = AdaptRow(folder, *row) && all_done;
  }
  return all_done ? kExitOk : kExitFailed;
}

}  // namespace cli
