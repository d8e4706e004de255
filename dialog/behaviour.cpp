#include "dialog/behaviour.h"

#include <utility>

#include "config/default_folder.h"
#include "eskd/adapt.h"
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

Behaviour::Behaviour(const config::SettingsSource& settings, std::function<void()> read_ended)
    : settings_(settings), read_(std::move(read_ended)) {
  TakeFolder(settings_, config::kInitialFolder, folder_);
  TakeFolder(settings_, config::GetAppPathsFolder(settings_), folder_);
}

Reaction Behaviour::InitDialog() {
  TakeFolder(settings_, config::GetWindowsIniFolder(settings_), folder_);
  return {.show_folder = true, .refresh = true};
}

Reaction Behaviour::ChangeFilter(std::string_view typed) {
  filter_ = text::Utf8ToCp1252Exact(typed);
  return {.refresh = true};
}

Reaction Behaviour::FolderChosen(std::string folder) {
  folder_ = std::move(folder);
  return {.show_folder = true, .refresh = true};
}

Reaction Behaviour::Adapt(const eskd::FileRow* selected, std::string_view shown_name) const {
  const eskd::AdaptOutcome outcome =
      selected ? eskd::AdaptFile(folder_, selected->name, selected->status).outcome
               : eskd::AdaptOutcome::kNoSelection;
  const MessageIcon icon =
      outcome == eskd::AdaptOutcome::kCopied ? MessageIcon::kInformation : MessageIcon::kNone;
  return {.message = Message{eskd::OutcomeText(outcome, shown_name), icon},
          .refresh = eskd::RebuildsList(outcome)};
}

void Behaviour::StartRead() { read_.Start(folder_, filter_); }

bool Behaviour::ActNow(Press press) {
  if (!Reading() && waiting_.empty()) return true;
  waiting_.push_back(press);
  return false;
}

std::optional<Press> Behaviour::NextPress() {
  if (Reading() || waiting_.empty()) return std::nullopt;
  const Press press = waiting_.front();
  waiting_.pop_front();
  return press;
}

void Behaviour::Close() {
  read_.Cancel();
  waiting_.clear();
}

}  // namespace dialog
