// Any bytes read as a launch index: an index read back writes back to the same entries and
// keeps its bounds; entries made from any records read back whole; and a folder listing
// splits an index into what is kept and what is new without losing or doubling a name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "check.h"
#include "text/launch_index.h"
#include "text/launch_record.h"
#include "text/utf8_sequence.h"

namespace {

bool IsRecordName(std::string_view name) {
  return name.size() > 9 && name.ends_with("_RUN.json") &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

// A cut field ends on a whole character: what it keeps of bytes ends where one ends.
bool EndsOnACharacter(std::string_view kept, std::string_view whole) {
  if (kept.size() == whole.size()) return kept == whole;
  if (!whole.starts_with(kept)) return false;
  size_t at = 0;
  while (at < kept.size()) at = text::NextCharacter(whole, at);
  return at == kept.size();
}

void CheckBounds(const std::vector<text::LaunchIndexEntry>& entries) {
  Check(entries.size() <= text::kMaxIndexEntries, "more entries than the bound");
  std::unordered_set<std::string_view> names;
  for (const text::LaunchIndexEntry& entry : entries) {
    Check(IsRecordName(entry.file_name), "an entry names no record");
    Check(names.insert(entry.file_name).second, "a name given twice");
    for (const std::string* field : {&entry.file_name, &entry.stamp, &entry.parent_program, &entry.terminal,
                                     &entry.desktop_entry}) {
      Check(field->size() <= text::kIndexFieldBytes, "a field longer than its bound");
    }
    Check(entry.command.size() <= text::kIndexCommandBytes, "a command longer than its bound");
  }
}

void CheckListing(const std::vector<text::LaunchIndexEntry>& entries, const std::vector<std::string>& listed,
                  std::string_view own) {
  const text::IndexCheck check = text::CheckLaunchIndex(entries, listed, own);
  std::unordered_set<std::string_view> listed_names;
  for (const std::string& name : listed) {
    if (name != own) listed_names.insert(name);
  }
  // kept: the entries in their order whose record is listed, each name once.
  std::unordered_set<std::string_view> kept_names;
  size_t at = 0;
  for (const text::LaunchIndexEntry& entry : check.kept) {
    while (at < entries.size() && !(entries[at] == entry)) ++at;
    Check(at < entries.size(), "a kept entry is none of the index's, or out of order");
    ++at;
    Check(listed_names.contains(entry.file_name), "a kept entry's record is not listed");
    Check(kept_names.insert(entry.file_name).second, "an entry kept twice");
  }
  std::unordered_set<std::string_view> unlisted_names;
  for (const std::string& name : check.unlisted) {
    Check(listed_names.contains(name), "an unlisted name that is not listed");
    Check(!kept_names.contains(name), "a name both kept and unlisted");
    Check(unlisted_names.insert(name).second, "a name unlisted twice");
  }
  Check(kept_names.size() + unlisted_names.size() == listed_names.size(), "a listed record lost");
  Check(check.stale == (check.kept.size() != entries.size() || !check.unlisted.empty()), "stale said wrongly");
}

// The input's lines as records: tab-separated fields give each its parts.
std::vector<text::LaunchIndexEntry> EntriesFrom(std::string_view input) {
  std::vector<text::LaunchIndexEntry> entries;
  size_t begin = 0;
  for (size_t n = 0; begin <= input.size() && n < 64; ++n) {
    size_t end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(begin, end - begin);
    begin = end + 1;
    std::vector<std::string> fields;
    for (size_t from = 0; from <= line.size();) {
      size_t tab = line.find('\t', from);
      if (tab == std::string_view::npos) tab = line.size();
      fields.emplace_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    fields.resize(6);
    // A name the folder can hold, made unique by its line's number.
    std::string name;
    for (const char c : fields[0].substr(0, 40)) name += (c == '/' || c == '\\' || c == ':' || c == '\0' || c == '.') ? '_' : c;
    name += "_" + std::to_string(n) + "_RUN.json";
    const int64_t written = static_cast<int64_t>(line.size()) * (n % 2 == 0 ? 1 : -1) * INT64_C(1000000007) * static_cast<int64_t>(n);
    if (!fields[1].empty() && fields[1][0] == '-') {
      entries.push_back(text::UnreadableEntry(name, written));
      continue;
    }
    text::LaunchRecord record{.stamp = fields[1], .command_line = fields[2]};
    if (!fields[3].empty()) record.origin = text::LaunchOrigin{.parent_program = fields[3], .terminal = fields[4]};
    record.environment = {"A=1", "GIO_LAUNCHED_DESKTOP_FILE=" + fields[5], "GIO_LAUNCHED_DESKTOP_FILE=second"};
    const text::LaunchIndexEntry entry = text::IndexEntryOf(name, record, written);
    Check(EndsOnACharacter(entry.stamp, record.stamp), "the stamp cut inside a character");
    Check(EndsOnACharacter(entry.parent_program, fields[3]), "the parent cut inside a character");
    Check(EndsOnACharacter(entry.desktop_entry, fields[5]), "the desktop entry cut inside a character");
    Check(entry.command == record.command_line ||
              (entry.command.ends_with("...") &&
               EndsOnACharacter(std::string_view(entry.command).substr(0, entry.command.size() - 3), record.command_line)),
          "a command cut other than at a character with ...");
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Whatever reads as an index writes back to the same entries.
  if (const auto read = text::ReadLaunchIndex(input)) {
    CheckBounds(*read);
    const std::string written = text::WriteLaunchIndex(*read);
    Check(text::ReadLaunchIndex(written) == read, "an index read back writes back to other entries");
    // The listing: every other record, this launch's own among them, and one no entry names.
    std::vector<std::string> listed;
    for (size_t i = 0; i < read->size(); i += 2) listed.push_back((*read)[i].file_name);
    listed.push_back("new_RUN.json");
    CheckListing(*read, listed, read->empty() ? std::string_view() : std::string_view(read->front().file_name));
    std::vector<text::LaunchIndexEntry> sorted = *read;
    text::SortNewestFirst(sorted);
    for (size_t i = 1; i < sorted.size(); ++i) Check(sorted[i - 1].written_ns >= sorted[i].written_ns, "not newest first");
  }

  // Entries made from any records are written and read back as they are.
  const std::vector<text::LaunchIndexEntry> entries = EntriesFrom(input);
  CheckBounds(entries);
  const std::string written = text::WriteLaunchIndex(entries);
  Check(text::ReadLaunchIndex(written) == entries, "written entries read back as others");
  std::vector<std::string> listed;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i % 3 != 1) listed.push_back(entries[i].file_name);
  }
  listed.push_back(std::string(input.substr(0, 30)));
  CheckListing(entries, listed, listed.size() > 2 ? std::string_view(listed[2]) : std::string_view());
  // The written index cut anywhere is no index, or one of its first entries.
  const size_t cut = written.size() - size % (written.size() + 1);
  if (const auto part = text::ReadLaunchIndex(std::string_view(written).substr(0, cut))) {
    Check(part->size() <= entries.size() &&
              std::equal(part->begin(), part->end(), entries.begin()),
          "a cut index reads as other entries");
  }
  return 0;
}
