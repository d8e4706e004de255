#include "dialog/behaviour.h"

#include "config/default_folder.h"
#include "text/windows1252.h"

namespace dialog {
namespace {

// A stage of the folder lookup replaces the folder only when it found one;
// its result is a Windows path, shown and listed where it lies natively.
void TakeFolder(const config::SettingsSource& settings, std::string_view found,
                std::string& folder) {
  if (!found.empty()) folder = settings.NativePath(found);
}

}  // namespace

std::string StartFolder(const config::SettingsSource& settings) {
  std::string folder;
  TakeFolder(settings, config::kInitialFolder, folder);
  TakeFolder(settings, config::GetAppPathsFolder(settings), folder);
  TakeFolder(settings, config::GetWindowsIniFolder(settings), folder);
  return folder;
}

std::optional<std::string> FilterBytes(std::string_view typed) {
  return text::Utf8ToCp1252Exact(typed);
}

Message NoSelectionMessage() { return {"Ingen fil vald", MessageIcon::kNone}; }

Message AdaptMessage(eskd::AdaptOutcome outcome, std::string_view shown_name) {
  const MessageIcon icon =
      outcome == eskd::AdaptOutcome::kCopied ? MessageIcon::kInformation : MessageIcon::kNone;
  return {eskd::OutcomeText(outcome, shown_name), icon};
}

}  // namespace dialog
