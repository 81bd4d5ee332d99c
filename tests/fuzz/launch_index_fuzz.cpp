// Any bytes read as a launch index, whole or as appended lines, must not crash; what reads as an
// index must write back to the same entries; and entries made of any bytes must come back whole
// from the index, from their appended lines, and from the index's two ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "text/launch_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const auto entries = text::ReadLaunchIndex(input)) {
    Check(text::ReadLaunchIndex(text::WriteLaunchIndex(*entries)) == *entries, "an index read does not write back");
  }
  (void)text::ReadLaunchIndexLines(input);
  (void)text::LaunchIndexBodyEnd(input);

  // The input cut at NUL bytes gives the fields of entries, in turn.
  std::vector<std::string> pieces;
  size_t begin = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || input[i] == '\0') {
      pieces.emplace_back(input.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  std::vector<text::LaunchIndexEntry> entries;
  for (size_t i = 0; i < pieces.size() && entries.size() < 8; i += 5) {
    auto piece = [&](size_t k) { return i + k < pieces.size() ? pieces[i + k] : std::string(); };
    text::LaunchRecord record;
    record.stamp = piece(0);
    record.command_line = piece(1);
    record.origin = text::LaunchOrigin{piece(2), piece(3)};
    record.environment = {"GIO_LAUNCHED_DESKTOP_FILE=" + piece(4)};
    const std::string name = std::to_string(entries.size()) + "_RUN.json";
    entries.push_back(text::IndexEntryOf(name, record, static_cast<int64_t>(size) - static_cast<int64_t>(i)));
    Check(entries.back().command.size() <= text::kIndexCommandBytes, "a short command too long");
    Check(text::LaunchIndexLine(entries.back()).size() <= text::kIndexLineBytes, "a line past its bound");
  }
  const std::string index = text::WriteLaunchIndex(entries);
  Check(text::ReadLaunchIndex(index) == entries, "entries written do not read back");
  Check(text::LaunchIndexBodyEnd(index) == index.size(), "the body's end is not the index's");
  std::string appended = text::WriteLaunchIndex({});
  std::string lines;
  for (const auto& entry : entries) lines += text::LaunchIndexLine(entry);
  Check(text::ReadLaunchIndex(appended + lines) == entries, "appended entries do not read back");
  Check(text::ReadLaunchIndexLines(lines) == entries, "lines do not read back on their own");
  return 0;
}
