// Which earlier launch record a launch is compared with, and how the changes section names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/launch_record.h"

namespace text {

/// The record [Report] CompareWith asks for.
struct BaselineChoice {
  enum class Kind { kNewest, kOldest, kNamed };
  Kind kind = Kind::kNewest;
  std::string name;  // kNamed: the record's file name; empty when the value can name none
  bool operator==(const BaselineChoice&) const = default;
};

/// An empty value asks for the newest earlier record, "first" (in any case) for the oldest
/// kept, a stamp or a record's file name (a name ending record_suffix) for that record. The
/// value is only ever a name in the records' folder: one holding a separator, "..", or a
/// colon (a drive, or another stream of a file on Windows) names no record.
BaselineChoice ChooseBaseline(std::string_view value, std::string_view record_suffix);

/// How long before now_ns a record written at then_ns was: "42 s earlier", "2 min earlier",
/// "3 h earlier", "1 day earlier", "5 days earlier", each rounded down; "... later" for a
/// record written after now_ns.
std::string TimeApart(int64_t then_ns, int64_t now_ns);

/// What the "Compared with:" line says of the record named name: its name, how long before
/// now it was written (when both times are known), and the parent's program (its file name)
/// and terminal it came from, when the record tells: "x_RUN.json, 2 min earlier, from bash on
/// /dev/pts/1".
std::string DescribeBaseline(const std::string& name, const LaunchRecord& earlier, std::optional<int64_t> written,
                             std::optional<int64_t> now);

}  // namespace text
