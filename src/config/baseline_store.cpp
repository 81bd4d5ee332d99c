#include "config/baseline_store.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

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

std::optional<std::string> CompareWithStored(std::string_view file_bytes, std::string_view record_name) {
  if (!StorableBaseline(record_name)) return std::nullopt;
  const std::string text = text::ProfileTextOf(file_bytes);
  std::string changed = text::SetProfileValue(text, "Report", "CompareWith", record_name);
  // The lines added end as the file's do: a file of LF alone keeps LF alone. With no CR in
  // the file, every CR LF in the changed text is one added.
  if (text.find('\n') != std::string::npos && text.find('\r') == std::string::npos) {
    std::string lf;
    lf.reserve(changed.size());
    for (size_t i = 0; i < changed.size(); ++i) {
      if (changed[i] == '\r' && i + 1 < changed.size() && changed[i + 1] == '\n') continue;
      lf += changed[i];
    }
    changed = std::move(lf);
  }
  std::string content = text::ProfileBytesLike(file_bytes, changed);
  // A UTF-16 file reads invalid UTF-8 and full-width letters back as other bytes: the name
  // would then ask for another record, or for none.
  if (text::FindProfileValue(text::ProfileTextOf(content), "Report", "CompareWith") != record_name) return std::nullopt;
  return content;
}

bool WriteCompareWith(const std::string& path, std::string_view record_name) {
  if (path.empty() || !StorableBaseline(record_name)) return false;
  try {
    std::string content;
    // A file that is there but can't be read must not be replaced by one holding only this key.
    const platform::FileRead read = platform::ReadWholeFile(path, content);
    if (read != platform::FileRead::kRead && read != platform::FileRead::kMissing) return false;
    const std::optional<std::string> stored = CompareWithStored(content, record_name);
    return stored && platform::StoreSettingsFile(path, *stored);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
