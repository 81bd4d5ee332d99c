// Byte strings of any kind written as JSON must parse back to the same bytes; records built
// from them must read back whole; and any input read as JSON or as a record must not crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "text/json.h"
#include "text/launch_record.h"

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

  // Whatever the input is, reading it as JSON or as a record only says yes or no.
  const auto any = text::ParseJson(input);
  if (any) (void)text::JsonBytes(*any);
  (void)text::ReadLaunchRecord(input);
  return 0;
}
