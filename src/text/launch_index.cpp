/*
 * Turns launch records into short index entries, writes them as lines of text, reads such text
 * back strictly and compares the entries with a folder's listing. IndexEntryOf cuts a record's
 * fields to their bounds, and LaunchIndexLine escapes them so that a raw tab or CR LF can only be
 * a separator. WriteLaunchIndex sets a head of fixed length before the lines, and lines appended
 * later leave it as it is. ReadLaunchIndex goes the other way, from head to lines to fields, and
 * one bad part refuses the whole text. No state is kept between calls.
 */
#include "text/launch_index.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "text/utf8_sequence.h"

namespace text {
namespace {

// These 22 bytes, the 13 digits and CR LF make up the 37 of kIndexHeadBytes, where readers cut the
// head off: a change here must change that constant too.
constexpr std::string_view kFirstLine = "tarvel-launch-index 1 ";  // then the body end, 13 digits, LF
constexpr size_t kBodyEndDigits = 13;
constexpr std::string_view kLineEnd = "\r\n";  // as every file of the program's
constexpr std::string_view kRecordSuffix = "_RUN.json";
constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kDesktopVariable = "GIO_LAUNCHED_DESKTOP_FILE=";
constexpr size_t kFields = 8;

// bytes cut to at most max bytes, never inside a well-formed UTF-8 sequence.
std::string_view CutAt(std::string_view bytes, size_t max) {
  if (bytes.size() <= max) return bytes;
  size_t end = 0;
  while (end < bytes.size()) {
    // A character that would pass max is left out whole: with max 197 and a three-byte character
    // starting at 196, the cut falls at 196.
    const size_t next = NextCharacter(bytes, end);
    if (next > max) break;
    end = next;
  }
  return bytes.substr(0, end);
}

void AppendEscaped(std::string& out, std::string_view field) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : field) {
    // Unsigned, because where char is signed the bytes from 0x80 up are negative: they would count
    // as below 0x20 and UTF-8 text would be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      // Byte 0x1b becomes \x1b, in lower case, as HexValue takes no other. One byte grows to four
      // at worst, which kIndexLineBytes counts on.
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes AppendEscaped, and refuses an escape that it never writes. max bounds the bytes after
// unescaping, since the escaped text may be up to four times as long.
std::optional<std::string> Unescaped(std::string_view field, size_t max) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c != '\\') {
      // The writer escapes every control byte: a raw one is no index of ours.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
      out += c;
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        // i stands on the x here, so the x and two digits must remain: a field ending in \x1 has
        // only two bytes left and is refused before anything past its end is read.
        if (field.size() - i < 3) return std::nullopt;
        const int high = HexValue(field[i + 1]);
        const int low = HexValue(field[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high << 4 | low);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  if (out.size() > max) return std::nullopt;
  return out;
}

// A name that can only be a record's in the folder itself.
bool IsRecordName(std::string_view name) {
  // The length 4 is given so that the NUL belongs to the set: a view made from the bare literal
  // would end before it.
  return name.size() > kRecordSuffix.size() && name.ends_with(kRecordSuffix) &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos && name != "." &&
         name.find("..") == std::string_view::npos;
}

std::optional<LaunchIndexEntry> ReadEntry(std::string_view line) {
  std::string_view fields[kFields];
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    // Checked before the store, as a ninth field would land past the end of the array.
    if (count == kFields) return std::nullopt;
    fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (count != kFields) return std::nullopt;
  LaunchIndexEntry entry;
  if (fields[0] != "R" && fields[0] != "-") return std::nullopt;
  entry.readable = fields[0] == "R";
  // Where each text goes by its place in the line, in the order LaunchIndexLine writes. The two
  // null places are the mark and the time, which are read on their own.
  std::string* const texts[] = {nullptr, &entry.file_name, &entry.stamp, nullptr, &entry.parent_program, &entry.terminal,
                                &entry.desktop_entry, &entry.command};
  for (size_t i = 0; i < kFields; ++i) {
    if (!texts[i]) continue;
    const size_t max = i == kFields - 1 ? kIndexCommandBytes : kIndexFieldBytes;
    std::optional<std::string> text = Unescaped(fields[i], max);
    if (!text) return std::nullopt;
    *texts[i] = std::move(*text);
  }
  std::string_view time = fields[3];
  const bool negative = time.starts_with('-');
  if (negative) time.remove_prefix(1);
  // Digits only, so a plus sign, a blank or a second minus is refused. The greatest 19-digit
  // number is below 2 to the 64th, so the sum below can't wrap.
  if (time.empty() || time.size() > 19 || !std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t magnitude = 0;  // 19 digits always fit
  for (const char c : time) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
  // Held to INT64_MAX first, so that neither the cast nor the negation after it can overflow.
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  entry.written_ns = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (!IsRecordName(entry.file_name)) return std::nullopt;
  return entry;
}

}  // namespace

std::string ShortCommand(std::string_view command_line) {
  if (command_line.size() <= kIndexCommandBytes) return std::string(command_line);
  // At most 197 bytes and the three dots make 200, the bound ReadEntry holds the command to when
  // the line is read back.
  std::string text(CutAt(command_line, kIndexCommandBytes - kEllipsis.size()));
  text += kEllipsis;
  return text;
}

LaunchIndexEntry IndexEntryOf(std::string_view file_name, const LaunchRecord& record, int64_t written_ns) {
  LaunchIndexEntry entry{.file_name = std::string(CutAt(file_name, kIndexFieldBytes)),
                         .stamp = std::string(CutAt(record.stamp, kIndexFieldBytes)),
                         .written_ns = written_ns,
                         .command = ShortCommand(record.command_line)};
  if (record.origin) {
    entry.parent_program = std::string(CutAt(record.origin->parent_program, kIndexFieldBytes));
    entry.terminal = std::string(CutAt(record.origin->terminal, kIndexFieldBytes));
  }
  entry.desktop_entry = std::string(CutAt(OwnDesktopEntry(record), kIndexFieldBytes));
  return entry;
}

std::string OwnDesktopEntry(const LaunchRecord& record) {
  // The first variable of a name is the one a program reads.
  std::optional<std::string_view> path;
  for (const std::string& variable : record.environment) {
    if (variable.starts_with(kDesktopVariable)) {
      path = std::string_view(variable).substr(kDesktopVariable.size());
      break;
    }
  }
  // An empty value in the first variable settles it: a later one of the same name isn't looked at.
  if (!path || path->empty()) return {};
  // The context told whether the entry was the launch's own, by its pid and its parent's.
  const std::string told = "Desktop entry: " + std::string(*path) + " ";
  for (const std::string& line : record.context) {
    // The blank at the end of told keeps a path from matching a longer one: /a.desk doesn't match
    // the line of /a.desktop. The first line that matches decides.
    if (line.starts_with(told)) {
      return std::string_view(line).substr(told.size()).starts_with("is another launch's") ? std::string() : std::string(*path);
    }
  }
  // A record without context keeps no pid of the launch to hold the variable's against.
  return std::string(*path);
}

LaunchIndexEntry UnreadableEntry(std::string_view file_name, int64_t written_ns) {
  return LaunchIndexEntry{.file_name = std::string(CutAt(file_name, kIndexFieldBytes)), .written_ns = written_ns,
                          .readable = false};
}

std::string LaunchIndexLine(const LaunchIndexEntry& entry) {
  std::string text = entry.readable ? "R\t" : "-\t";
  AppendEscaped(text, entry.file_name);
  text += '\t';
  AppendEscaped(text, entry.stamp);
  text += '\t';
  text += std::to_string(entry.written_ns);
  for (const std::string* field : {&entry.parent_program, &entry.terminal, &entry.desktop_entry, &entry.command}) {
    text += '\t';
    AppendEscaped(text, *field);
  }
  text += kLineEnd;
  return text;
}

std::string WriteLaunchIndex(const std::vector<LaunchIndexEntry>& entries) {
  std::string text(kFirstLine);
  // Zeros hold the place of the body's end, which is known only once all lines are in. With no
  // entries the text is 37 bytes long and the digits become 0000000000037.
  text.append(kBodyEndDigits, '0');
  text += kLineEnd;
  for (const LaunchIndexEntry& entry : entries) text += LaunchIndexLine(entry);
  const std::string end = std::to_string(text.size());
  // Overwrites only the last digits, so the length just measured stays true. A size too long for
  // 13 digits leaves the zeros, which LaunchIndexBodyEnd refuses.
  if (end.size() <= kBodyEndDigits) text.replace(kFirstLine.size() + kBodyEndDigits - end.size(), end.size(), end);
  return text;
}

std::optional<uint64_t> LaunchIndexBodyEnd(std::string_view head) {
  // The size is tested first, which keeps every substr below within head.
  if (head.size() < kIndexHeadBytes || !head.starts_with(kFirstLine) ||
      head.substr(kFirstLine.size() + kBodyEndDigits, kLineEnd.size()) != kLineEnd) {
    return std::nullopt;
  }
  uint64_t end = 0;
  for (const char c : head.substr(kFirstLine.size(), kBodyEndDigits)) {
    if (c < '0' || c > '9') return std::nullopt;
    end = end * 10 + static_cast<uint64_t>(c - '0');
  }
  // The body can't end inside the first line; 37 itself is an index without entries.
  if (end < kIndexHeadBytes) return std::nullopt;
  return end;
}

std::optional<std::vector<LaunchIndexEntry>> ReadLaunchIndexLines(std::string_view lines) {
  std::vector<LaunchIndexEntry> entries;
  // With CR LF known to be at the very end, the find in the loop can't miss, so end is never npos.
  if (!lines.empty() && !lines.ends_with(kLineEnd)) return std::nullopt;
  size_t at = 0;
  while (at < lines.size()) {
    const size_t end = lines.find(kLineEnd, at);
    if (entries.size() == kMaxIndexEntries) return std::nullopt;
    // A lone LF before it is a raw control byte, which no entry holds.
    std::optional<LaunchIndexEntry> entry = ReadEntry(lines.substr(at, end - at));
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
    at = end + kLineEnd.size();
  }
  return entries;
}

std::optional<std::vector<LaunchIndexEntry>> ReadLaunchIndex(std::string_view text) {
  if (text.size() > kMaxIndexBytes) return std::nullopt;
  const std::optional<uint64_t> body_end = LaunchIndexBodyEnd(text);
  // A text longer than the body end is accepted, since launches append lines there; a shorter one
  // has lost part of its body.
  if (!body_end || *body_end > text.size() || !text.substr(0, *body_end).ends_with(kLineEnd)) return std::nullopt;
  std::optional<std::vector<LaunchIndexEntry>> entries = ReadLaunchIndexLines(text.substr(kIndexHeadBytes));
  if (!entries) return std::nullopt;
  // A launch appends its entry after one that listed its record made the index anew.
  std::unordered_set<std::string_view> names;
  names.reserve(entries->size());
  std::vector<LaunchIndexEntry> unique;
  unique.reserve(entries->size());
  for (LaunchIndexEntry& entry : *entries) {
    if (names.contains(entry.file_name)) continue;
    unique.push_back(std::move(entry));  // reserved: never moves the names already held
    // The view is taken from the entry in unique, which lives as long as names does; the string in
    // entries has just been moved from.
    names.insert(unique.back().file_name);
  }
  return unique;
}

bool MayBeLaunchRecord(std::string_view start) {
  // As WriteLaunchRecord begins every version's record.
  static constexpr std::string_view kStart = "{\r\n\"format\":\"tarvel-launch-record\",";
  static_assert(kStart.size() <= kRecordStartBytes);
  return start.starts_with(kStart);
}

void SortNewestFirst(std::vector<LaunchIndexEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const LaunchIndexEntry& a, const LaunchIndexEntry& b) {
    // std::sort doesn't keep equal entries in their order, so the name gives those of the same
    // nanosecond a fixed one.
    if (a.written_ns != b.written_ns) return a.written_ns > b.written_ns;
    return a.file_name > b.file_name;
  });
}

// Marks in one map which listed names an entry has claimed. With A, B and C listed and entries A,
// A and D, the first A is kept, the second A and D make the index stale, and B and C come out as
// unlisted.
IndexCheck CheckLaunchIndex(std::vector<LaunchIndexEntry> entries, const std::vector<std::string>& record_names,
                            std::string_view own) {
  IndexCheck check;
  // The keys are views into record_names, which must stay unchanged while the map is in use.
  std::unordered_map<std::string_view, bool> listed;  // name -> an entry names it
  listed.reserve(record_names.size());
  for (const std::string& name : record_names) {
    if (name != own) listed.emplace(name, false);
  }
  check.kept.reserve(entries.size());
  for (LaunchIndexEntry& entry : entries) {
    const auto it = listed.find(entry.file_name);
    if (it == listed.end() || it->second) {
      check.stale = true;
      continue;
    }
    it->second = true;
    check.kept.push_back(std::move(entry));
  }
  for (const std::string& name : record_names) {
    const auto it = listed.find(name);
    if (it != listed.end() && !it->second) {
      check.unlisted.push_back(name);
      // Marked as if claimed, so that a name listed twice is reported once.
      it->second = true;
      check.stale = true;
    }
  }
  return check;
}

}  // namespace text
