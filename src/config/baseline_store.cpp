#include "config/baseline_store.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/file_io.h"
#include "platform/settings_store.h"
#include "text/launch_baseline.h"
#include "text/profile.h"
#include "text/profile_encoding.h"

namespace {
constexpr std::string_view kRecordSuffix = "_RUN.json";
}  // namespace

bool StorableBaseline(std::string_view record_name) {
  if (record_name.size() <= kRecordSuffix.size() || !record_name.ends_with(kRecordSuffix)) return false;
  // A line end would start a line of its own in the file.
  if (std::any_of(record_name.begin(), record_name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return false;
  }
  const text::BaselineChoice choice = text::ChooseBaseline(record_name, kRecordSuffix);
  if (choice.kind != text::BaselineChoice::Kind::kNamed || choice.name != record_name) return false;
  // What the settings read back must be the name itself: not trimmed, unquoted or cut.
  const std::string stored = text::SetProfileValue({}, "Report", "CompareWith", record_name);
  return text::FindProfileValue(stored, "Report", "CompareWith") == std::optional<std::string>(std::string(record_name));
}

bool WriteCompareWith(const std::string& path, std::string_view record_name) {
  if (path.empty() || !StorableBaseline(record_name)) return false;
  try {
    std::string content;
    // A file that is there but can't be read must not be replaced by one holding only this key.
    const platform::FileRead read = platform::ReadWholeFile(path, content);
    if (read != platform::FileRead::kRead && read != platform::FileRead::kMissing) return false;
    content = text::SetProfileValueInFile(content, "Report", "CompareWith", record_name);
    return platform::StoreSettingsFile(path, content);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
