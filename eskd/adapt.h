// Writing the 6.0 copy "Anpassad_<name>" of a "FEL" file.
#pragma once

#include <string>
#include <string_view>

#include "os/os.h"

namespace eskd {

inline constexpr std::string_view kAdaptedPrefix = "Anpassad_";

// How an adaptation ended. An enum, not an Error: each outcome has its own
// message (OutcomeText), which the dialog and vorant-cli pick by it.
enum class AdaptOutcome {
  kNothingToDo,    // the row's status is not "FEL"
  kHeaderFailure,  // a header line no longer fits: the file changed
  kCopied,         // the complete copy is in place
  kFileError,      // a file operation failed
};

struct AdaptResult {
  AdaptOutcome outcome;
  // Behind kFileError: the system's code and the path where it failed
  // (the folder, the source or the "Anpassad_" target); else no error.
  os::Error error{};
};

// Adapts file `name` of the open folder `folder`, whose list row has
// `status`. Every step is taken relative to the folder's handle.
AdaptResult AdaptFile(os::Folder& folder, std::string_view name, std::string_view status);
// The same for the folder at `folder`.
AdaptResult AdaptFile(const std::string& folder, std::string_view name, std::string_view status);

// The same transformation over bytes in memory: kCopied with the copy's
// bytes, or kHeaderFailure with `copy` empty. Kept for the fuzz target
// alone: the program adapts files with AdaptFile, through the same copy.
AdaptOutcome AdaptBytes(std::string_view source, std::string& copy);

// The message for an outcome, UTF-8, with "\n" where the line breaks.
// `name` is the file name as shown to the user.
std::string OutcomeText(AdaptOutcome outcome, std::string_view name);

// Whether the list is rebuilt after the outcome.
bool RebuildsList(AdaptOutcome outcome);

}  // namespace eskd
