// A desktop entry's Exec line beside the parameters that arrived: which parameter came from
// which word or field code of the line, and what looks wrong (a field code left unexpanded,
// one file name arriving as several parameters, a field code inside a word). Pure: the entry's
// bytes and the parameters are handed in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

/// The Exec key's value in the [Desktop Entry] group of a desktop entry file, as written
/// (its escapes and quotes kept); nullopt when the group or the key is missing.
std::optional<std::string> DesktopEntryExec(std::string_view entry);

/// One word of an Exec line with its escapes and quotes undone; quoted when any of it was.
struct ExecWord {
  std::string text;
  bool quoted = false;
};

/// exec split into its words: the string escapes (\s \n \t \r \\) undone first, then the
/// quotes ("...", inside which \" \` \$ \\ stand for the character). nullopt when a quote is
/// left open.
std::optional<std::vector<ExecWord>> SplitExecLine(std::string_view exec);

/// The context lines for an Exec line and the parameters received (params[0] the program):
/// "Desktop entry Exec: ...", then "Desktop entry Param N: ..." for each parameter (where it
/// came from, and what looks wrong with it), then "Desktop entry looks wrong: ..." for the
/// line itself.
std::vector<std::string> DesktopExecLines(std::string_view exec, const std::vector<std::string>& params);

}  // namespace text
