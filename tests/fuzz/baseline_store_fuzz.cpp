// A baseline kept in any settings file: a name is refused (in an 8-bit file only when it is no
// storable name), or stored so that the settings read it back as itself, in a file of any
// encoding, while the change stays inside one line and every other setting reads as it did.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "config/baseline_store.h"
#include "text/launch_baseline.h"
#include "text/profile.h"
#include "text/profile_encoding.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The sections and keys the text names, read loosely: each is looked up before and after.
std::vector<std::pair<std::string, std::string>> NamedSettings(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> named;
  std::string section;
  for (size_t begin = 0; begin < text.size() && named.size() < 64;) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(begin, end - begin));
    begin = end + 1;
    const size_t close = line.rfind(']');
    if (line.starts_with('[') && close != std::string_view::npos) {
      section = std::string(Trim(line.substr(1, close - 1)));
      section = section.substr(0, section.find('\0'));
      continue;
    }
    std::string key(Trim(line.substr(0, line.find('='))));
    key = key.substr(0, key.find('\0'));
    if (!key.empty()) named.emplace_back(section, key);
  }
  return named;
}

}  // namespace

// Layout: byte 0 chooses the file's byte-order mark and whether "_RUN.json" ends the name,
// whether the name's control bytes are dropped, byte 1 the name's length (below 64), then the
// name, then the settings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const uint8_t flags = data[0];
  std::string_view rest = input.substr(2);
  std::string name(rest.substr(0, data[1] % 64));
  rest.remove_prefix(name.size());
  // Names without control bytes, for the replay's inputs spliced from lines to reach a store.
  if (flags & 8) std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (!(flags & 4)) name += "_RUN.json";
  std::string file = (flags & 3) == 1 ? "\xFF\xFE" : (flags & 3) == 2 ? "\xFE\xFF" : "";
  file += rest;

  const std::optional<std::string> kept = CompareWithStored(file, name);
  if (!StorableBaseline(name)) {
    Check(!kept, "a name stored that is not storable");
    return 0;
  }
  // Only a UTF-16 file can hold a storable name as other bytes, and only one beyond ASCII.
  const bool utf16 = file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
  Check(kept || utf16, "a storable name refused by an 8-bit file");
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  Check(kept || !ascii, "a storable ASCII name refused");
  if (!kept) return 0;
  Check(text::ChooseBaseline(name, "_RUN.json") == (text::BaselineChoice{text::BaselineChoice::Kind::kNamed, name}),
        "a name stored that does not name itself");
  for (const char c : name) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "a control byte stored");

  const std::string& stored = *kept;
  const std::string before = text::ProfileTextOf(file);
  const std::string after = text::ProfileTextOf(stored);
  // A file of LF lines gets LF lines; any other, the lines as the settings set them.
  if (before.find('\n') != std::string::npos && before.find('\r') == std::string::npos) {
    Check(after.find('\r') == std::string::npos, "a CR added to a file of LF lines");
    std::string set = text::ProfileTextOf(text::SetProfileValueInFile(file, "Report", "CompareWith", name));
    std::erase(set, '\r');
    Check(after == set, "stored otherwise than set");
  } else {
    Check(stored == text::SetProfileValueInFile(file, "Report", "CompareWith", name), "stored otherwise than set");
  }
  Check(text::FindProfileValue(after, "Report", "CompareWith") == name, "the name stored reads back as another");

  // What differs is one stretch: the old value's line loses no line end, and at most a new
  // section's header and the key's line come in.
  size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::string_view removed = std::string_view(before).substr(prefix, before.size() - prefix - suffix);
  const std::string_view added = std::string_view(after).substr(prefix, after.size() - prefix - suffix);
  Check(removed.find_first_of("\r\n") == std::string_view::npos, "a line end of the file removed");
  size_t line_ends = 0;
  for (const char c : added) line_ends += c == '\n';
  Check(line_ends <= 3, "more lines added than a section and its key");

  for (const auto& [section, key] : NamedSettings(before)) {
    if (SameIgnoringCase(section, "Report") && SameIgnoringCase(key, "CompareWith")) continue;
    Check(text::FindProfileValue(after, section, key) == text::FindProfileValue(before, section, key),
          "another setting changed");
  }
  return 0;
}
