#include "dialog/behaviour.h"

#include "text/windows1252.h"

namespace dialog {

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
