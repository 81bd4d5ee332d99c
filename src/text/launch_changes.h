// What changed between two launches, as the lines of the report's changes section.
#pragma once

#include <string>
#include <vector>

#include "text/launch_record.h"

namespace text {

/// The changes section's lines (without line ends): "Compared with: " compared_with (what names
/// the earlier record, or why there is none when earlier is null; empty then: that there is
/// no earlier record), a "Skipped: " line for each unreadable record passed over, then only
/// what differs from earlier to now, or "No differences".
std::vector<std::string> LaunchChanges(const LaunchRecord& now, const LaunchRecord* earlier,
                                       const std::string& compared_with, const std::vector<std::string>& skipped);

/// A context line with the numbers that differ on every launch by nature left out, so that
/// two launches alike in all else compare equal: the parent's pid on the Parent line, the
/// session and process group on the Session line. Every other line is returned as it is.
std::string WithoutProcessIds(std::string_view line);

}  // namespace text
