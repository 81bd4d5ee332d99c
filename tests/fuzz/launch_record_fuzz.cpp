// Byte strings of any kind written as JSON must parse back to the same bytes; records built
// from them must read back whole; any input read as JSON or as a record must not crash; and
// the changes between such records, and their context as shown, keep their shape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "text/json.h"
#include "text/launch_changes.h"
#include "text/launch_record.h"
#include "text/shown_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::string json;
  text::AppendJsonBytes(json, input);
  const auto parsed = text::ParseJson(json);
  Check(parsed.has_value(), "written bytes are not valid JSON");
  Check(text::JsonBytes(*parsed) == std::string(input), "written bytes parse back to other bytes");

  // The input cut at NUL bytes gives the record's lists; the whole of it its single strings.
  std::vector<std::string> pieces;
  size_t begin = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || input[i] == '\0') {
      pieces.emplace_back(input.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  text::LaunchRecord record;
  record.stamp = std::string(input.substr(0, 19));
  record.command_line = std::string(input);
  record.params = pieces;
  record.environment = pieces;
  record.context = pieces;
  record.origin = text::LaunchOrigin{.parent_program = pieces.front(), .terminal = std::string(input)};
  record.stdin_summary = text::SummarizeStdIn(input);
  const std::string written = text::WriteLaunchRecord(record);
  Check(text::ParseJson(written).has_value(), "a record is not valid JSON");
  Check(text::ReadLaunchRecord(written) == record, "a record reads back as another");

  // A launch alike in all is no change; one with every list turned around marks every line.
  const std::vector<std::string> same = text::LaunchChanges(record, &record, "e", {});
  Check(same.size() == 2 && same[1] == "No differences", "a launch differs from itself");
  text::LaunchRecord turned = record;
  std::reverse(turned.environment.begin(), turned.environment.end());
  std::reverse(turned.context.begin(), turned.context.end());
  turned.environment.push_back(std::string(input.substr(size / 2)));
  turned.context.push_back(std::string(input.substr(0, size / 2)));
  turned.stdin_summary = text::SummarizeStdIn(input.substr(size / 2));
  for (const std::string& line : text::LaunchChanges(turned, &record, "e", {})) {
    const bool marked = line.starts_with("-") || line.starts_with("+") || line.starts_with("~");
    const bool plain = line == "Compared with: e" || line == "No differences" || line == "StdIn: same" ||
                       line.starts_with("Legend: ") || line == "Command line and parameters:" ||
                       line == "Where and who:" || line == "Environment:" || line == "Other context:" ||
                       line == "Standard input:";
    Check(marked || plain, "a changes line without its mark");
  }
  for (const char separator : {':', ';'}) {
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      const std::string list = text::ListChange("PATH", pieces[i], pieces[i + 1], separator);
      Check(list.empty() || pieces[i] != pieces[i + 1], "a list that did not change is said to");
    }
  }
  const std::vector<std::string> shown = text::ShownContext(pieces);
  Check(shown.size() == pieces.size() || shown.size() == pieces.size() + 1, "the context shown lost or gained lines");

  // Whatever the input is, reading it as JSON or as a record only says yes or no.
  const auto any = text::ParseJson(input);
  if (any) (void)text::JsonBytes(*any);
  (void)text::ReadLaunchRecord(input);
  return 0;
}
