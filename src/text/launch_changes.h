// What changed between two launches, as the lines of the report's changes section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/launch_record.h"

namespace text {

/// What separates the entries of a list variable such as PATH on this system.
#ifdef _WIN32
inline constexpr char kListSeparator = ';';
#else
inline constexpr char kListSeparator = ':';
#endif

/// The changes section's lines (without line ends): "Compared with: " compared_with (what names
/// the earlier record, or why there is none when earlier is null; empty then: that there is
/// no earlier record), a "Skipped: " line for each unreadable record passed over, then only
/// what differs from earlier to now, or "No differences". Differences follow a legend line, in
/// groups under a heading each, every line marked "-" gone, "+" new or "~" changed: command
/// line and parameters; where and who (directory, user, session and terminal, standard
/// handles); environment (gone, new, changed); other context; standard input. List variables
/// (see ListChange) are compared entry by entry.
std::vector<std::string> LaunchChanges(const LaunchRecord& now, const LaunchRecord* earlier,
                                       const std::string& compared_with, const std::vector<std::string>& skipped);

/// A context line with the numbers that differ on every launch by nature left out, so that
/// two launches alike in all else compare equal: the parent's pid on the Parent line, the
/// session and process group on the Session line. Every other line is returned as it is.
std::string WithoutProcessIds(std::string_view line);

/// How the list variable name changed from before to after, entry by entry ("without /a",
/// "with /b before /usr/bin", "/c moved to the end"), or empty when the values are not
/// compared as lists. A variable is a list when its name says so (ends with PATH, PATHS or
/// _DIRS, or is LIB, INCLUDE, PATHEXT, PERL5LIB, PERLLIB, RUBYLIB; any case) and either value holds
/// separator, or when both values hold separator and every entry of both is an absolute
/// path (or empty). An empty value is no list.
std::string ListChange(std::string_view name, std::string_view before, std::string_view after, char separator);

}  // namespace text
