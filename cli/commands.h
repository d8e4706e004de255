// The subcommands of vorant-cli. Each takes its arguments after the
// subcommand's name and returns the process exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the whole command line (program name left out).
int Run(const std::vector<std::string>& args);

int ListCommand(const std::vector<std::string>& args);
int AdaptCommand(const std::vector<std::string>& args);
int DefaultFolderCommand(const std::vector<std::string>& args);

// The usage text, Swedish.
std::string UsageText();

// Says what was wrong and prints the usage text to stderr; kExitUsage.
int UsageError(const std::string& message);

// The folder a command works on: FOLDER when given, else the folder the
// dialog starts in. Nothing when it is not a folder; a message has then
// been printed.
std::optional<std::string> ResolveFolder(const std::optional<std::string>& given);

// The folder the dialog starts in.
std::string DefaultFolder();

// A field of a `list` line: backslash, TAB, LF and CR escaped.
std::string EscapeField(const std::string& field);

}  // namespace cli
