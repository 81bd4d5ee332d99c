#include "text/launch_changes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "text/shown_context.h"

namespace text {
namespace {

std::string_view NameOf(std::string_view line, char separator) {
  const size_t end = line.find(separator);
  return end == std::string_view::npos ? line : line.substr(0, end);
}

// One entry as it was, and as compared (for context lines: without the process ids).
struct Entry {
  std::string line;
  std::string compared;
};

// Entries grouped by name, each name's values in the order they came, names in first-seen
// order; the same name twice is compared occurrence by occurrence.
struct Keyed {
  std::vector<std::string> names;
  std::map<std::string, std::vector<Entry>, std::less<>> values;
};

Keyed KeyBy(const std::vector<std::string>& lines, char separator, bool stable) {
  Keyed keyed;
  for (const std::string& line : lines) {
    std::string name(NameOf(line, separator));
    auto [it, fresh] = keyed.values.try_emplace(name);
    if (fresh) keyed.names.push_back(name);
    it->second.push_back({line, stable ? WithoutProcessIds(line) : line});
  }
  return keyed;
}

// One entry added (+), removed (-) or changed (~); line is the whole entry for + and -, the
// values are the compared forms for ~.
struct Difference {
  char mark;
  std::string name;
  std::string line;
  std::string before, after;
};

std::vector<Difference> CompareKeyed(const Keyed& before, const Keyed& after, char separator) {
  std::vector<Difference> out;
  const std::vector<Entry> none;
  auto values_of = [&none](const Keyed& keyed, const std::string& name) -> const std::vector<Entry>& {
    auto it = keyed.values.find(name);
    return it == keyed.values.end() ? none : it->second;
  };
  auto value_part = [separator](const std::string& line) {
    const size_t at = line.find(separator);
    size_t begin = at == std::string::npos ? line.size() : at + 1;
    if (separator == ':' && begin < line.size() && line[begin] == ' ') ++begin;
    return line.substr(begin);
  };
  std::vector<std::string> order = before.names;
  for (const std::string& name : after.names) {
    if (!before.values.contains(name)) order.push_back(name);
  }
  for (const std::string& name : order) {
    const auto& old_values = values_of(before, name);
    const auto& new_values = values_of(after, name);
    const size_t common = std::min(old_values.size(), new_values.size());
    for (size_t i = 0; i < common; ++i) {
      if (old_values[i].compared != new_values[i].compared) {
        out.push_back({'~', name, {}, value_part(old_values[i].compared), value_part(new_values[i].compared)});
      }
    }
    for (size_t i = common; i < old_values.size(); ++i) out.push_back({'-', name, old_values[i].line, {}, {}});
    for (size_t i = common; i < new_values.size(); ++i) out.push_back({'+', name, new_values[i].line, {}, {}});
  }
  return out;
}

// Context lines about where the program runs and as whom, on either system; every other
// context line is "other context".
bool IsWhereAndWho(std::string_view name) {
  static constexpr std::string_view kNames[] = {"Directory",    "User",          "Session",      "Handle 0",
                                                "Handle 1",     "Handle 2",      "Handle input", "Handle output",
                                                "Handle error", "Desktop",       "Console"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Shown as the context section shows it (standard handles by name, limits with units, ...),
// though compared raw. A masked value leaves its words without their numbers ("pid,
// /usr/bin/bash"); shown, only what can differ stays: the parent's program, the terminal.
std::string ShownContextChange(const Difference& d) {
  if (d.mark != '~') return d.mark + ShownContextLine(d.line);
  std::string name = d.name, before = d.before, after = d.after;
  auto drop = [](std::string& value, std::string_view word) {
    if (value.starts_with(std::string(word) + ", ")) value.erase(0, word.size() + 2);
    else if (value == word) value.clear();
  };
  if (name == "Parent") {
    drop(before, "pid");
    drop(after, "pid");
  } else if (name == "Session") {
    for (std::string* value : {&before, &after}) {
      drop(*value, "session");
      drop(*value, "process group");
    }
    if (before.starts_with("terminal ") && after.starts_with("terminal ")) {
      name = "Terminal";
      before.erase(0, 9);
      after.erase(0, 9);
    }
  } else {
    const std::string old_line = ShownContextLine(name + ": " + before);
    const std::string new_line = ShownContextLine(name + ": " + after);
    const size_t old_end = old_line.find(": ");
    const size_t new_end = new_line.find(": ");
    if (old_end != std::string::npos && old_line.compare(0, old_end, new_line, 0, new_end) == 0) {
      name = old_line.substr(0, old_end);
      before = old_line.substr(old_end + 2);
      after = new_line.substr(new_end + 2);
    }
  }
  return "~" + name + ": " + before + " -> " + after;
}

std::string Counts(const StdInSummary& in) {
  if (in.bytes == 0) return "empty";
  return std::to_string(in.lines) + (in.lines == 1 ? " line, " : " lines, ") + std::to_string(in.bytes) +
         (in.bytes == 1 ? " byte" : " bytes");
}

std::string StdInChange(const StdInSummary& before, const StdInSummary& after) {
  const bool same_lines = before.lines == after.lines && before.line_hashes == after.line_hashes &&
                          before.line_hashes.size() == before.lines;
  if (before.line_ends.empty() != after.line_ends.empty() && before.bytes > 0 && after.bytes > 0) {
    // An older record counted and hashed the line text: only the lines can be compared.
    if (same_lines) return {};
  } else if (before.bytes == after.bytes && before.sha256 == after.sha256) {
    return {};
  } else if (same_lines) {
    if (before.line_ends == after.line_ends) return "~StdIn: same lines, other line ends";
    return "~StdIn: same lines, line ends " + before.line_ends + " -> " + after.line_ends;
  }
  std::string line = "~StdIn: " + Counts(before) + " -> " + Counts(after);
  // Where either side is empty, the counts say all there is.
  if (before.bytes == 0 || after.bytes == 0) return line;
  const size_t compared = std::min(before.line_hashes.size(), after.line_hashes.size());
  size_t first = 0;
  while (first < compared && before.line_hashes[first] == after.line_hashes[first]) ++first;
  const bool complete = before.line_hashes.size() == before.lines && after.line_hashes.size() == after.lines;
  if (first < compared || complete) {
    line += ", first difference in line " + std::to_string(first + 1);
  } else {
    line += ", first difference after line " + std::to_string(compared);
  }
  return line;
}

// List variables, compared entry by entry.

bool NamesAList(std::string_view name) {
  std::string upper(name);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  static constexpr std::string_view kNames[] = {"LIB", "INCLUDE", "PATHEXT", "PERL5LIB", "PERLLIB", "RUBYLIB"};
  return upper.ends_with("PATH") || upper.ends_with("PATHS") || upper.ends_with("_DIRS") ||
         std::find(std::begin(kNames), std::end(kNames), upper) != std::end(kNames);
}

std::vector<std::string_view> Split(std::string_view value, char separator) {
  std::vector<std::string_view> entries;
  for (size_t begin = 0;;) {
    const size_t end = std::min(value.find(separator, begin), value.size());
    entries.push_back(value.substr(begin, end - begin));
    if (end == value.size()) return entries;
    begin = end + 1;
  }
}

bool AbsolutePath(std::string_view entry, char separator) {
  if (entry.empty()) return true;
  if (separator != ';') return entry[0] == '/';
  return (entry.size() > 2 && entry[1] == ':' && (entry[2] == '\\' || entry[2] == '/')) || entry.starts_with("\\\\");
}

// An entry with the number of times its text came before it, so that a repeated entry is an
// entry of its own.
struct ListEntry {
  std::string_view text;
  size_t repeat = 0;
  bool operator<(const ListEntry& other) const {
    return text != other.text ? text < other.text : repeat < other.repeat;
  }
};

std::vector<ListEntry> Counted(const std::vector<std::string_view>& entries) {
  std::map<std::string_view, size_t> seen;
  std::vector<ListEntry> out;
  for (std::string_view entry : entries) out.push_back({entry, seen[entry]++});
  return out;
}

std::string Shown(const ListEntry& entry) {
  std::string out = entry.text.empty() ? std::string("an empty entry") : std::string(entry.text);
  if (entry.repeat > 0) out += " (repeated)";
  return out;
}

// Entry lists beyond this are shown as whole values: a list this long reads no better by entry.
constexpr size_t kMaxListEntries = 4096;

}  // namespace

std::string ListChange(std::string_view name, std::string_view before, std::string_view after, char separator) {
  if (before.empty() || after.empty() || before == after) return {};
  const bool before_list = before.find(separator) != std::string_view::npos;
  const bool after_list = after.find(separator) != std::string_view::npos;
  const std::vector<std::string_view> old_split = Split(before, separator);
  const std::vector<std::string_view> new_split = Split(after, separator);
  if (old_split.size() > kMaxListEntries || new_split.size() > kMaxListEntries) return {};
  if (NamesAList(name)) {
    if (!before_list && !after_list) return {};
  } else {
    // A name that does not say so: lists of paths only, so that ":0" or "http://x" stay values.
    if (!before_list || !after_list) return {};
    auto all_paths = [separator](const std::vector<std::string_view>& entries) {
      return std::all_of(entries.begin(), entries.end(),
                         [separator](std::string_view entry) { return AbsolutePath(entry, separator); });
    };
    if (!all_paths(old_split) || !all_paths(new_split)) return {};
  }
  const std::vector<ListEntry> old_entries = Counted(old_split);
  const std::vector<ListEntry> new_entries = Counted(new_split);
  std::map<ListEntry, size_t> old_index;  // entry: its place in the old list
  for (size_t i = 0; i < old_entries.size(); ++i) old_index[old_entries[i]] = i;
  std::map<ListEntry, size_t> new_index;
  for (size_t i = 0; i < new_entries.size(); ++i) new_index[new_entries[i]] = i;

  // Entries that kept their order: the longest sequence of entries in both lists whose old
  // places rise along the new list (found in n log n, as a list may be long). Any other entry
  // in both lists moved.
  std::vector<size_t> kept;    // places in the new list of entries in both
  std::vector<size_t> places;  // their places in the old list
  for (size_t i = 0; i < new_entries.size(); ++i) {
    if (const auto it = old_index.find(new_entries[i]); it != old_index.end()) {
      kept.push_back(i);
      places.push_back(it->second);
    }
  }
  std::vector<size_t> tails;  // for each length, the index into kept of the lowest-placed end
  std::vector<size_t> previous(kept.size(), SIZE_MAX);
  for (size_t k = 0; k < kept.size(); ++k) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), places[k],
                                     [&places](size_t t, size_t place) { return places[t] < place; });
    if (at != tails.begin()) previous[k] = *(at - 1);
    if (at == tails.end()) tails.push_back(k);
    else *at = k;
  }
  std::vector<bool> in_order(new_entries.size(), false);
  for (size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = previous[k]) in_order[kept[k]] = true;

  std::vector<std::string> parts;
  for (const ListEntry& entry : old_entries) {
    if (!new_index.contains(entry)) parts.push_back("without " + Shown(entry));
  }
  // Where an entry now stands: before the next entry that stayed in its place.
  auto place_of = [&](size_t i) {
    for (size_t next = i + 1; next < new_entries.size(); ++next) {
      if (in_order[next]) return "before " + Shown(new_entries[next]);
    }
    return std::string("at the end");
  };
  for (size_t i = 0; i < new_entries.size(); ++i) {
    if (!old_index.contains(new_entries[i])) {
      parts.push_back("with " + Shown(new_entries[i]) + " " + place_of(i));
    } else if (!in_order[i]) {
      const std::string place = place_of(i);
      parts.push_back(Shown(new_entries[i]) + " moved " + (place == "at the end" ? std::string("to the end") : place));
    }
  }
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::string WithoutProcessIds(std::string_view line) {
  // The ids sit at fixed places of two fields only: "Parent: pid N, ..." and "Session: session
  // N, process group N, ...". Anywhere else (a folder named "session 1", a parent's command
  // line) the digits are data. Only the number goes; the word stays, so the line still says
  // what was there.
  std::string out;
  out.reserve(line.size());
  auto keep_word_drop_number = [&line, &out](std::string_view word) {
    if (!line.starts_with(word)) return false;
    size_t end = word.size();
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == word.size()) return false;
    out.append(word.substr(0, word.size() - 1));
    line.remove_prefix(end);
    return true;
  };
  auto keep = [&line, &out](std::string_view word) {
    if (!line.starts_with(word)) return false;
    out.append(word);
    line.remove_prefix(word.size());
    return true;
  };
  if (keep("Parent: ")) {
    keep_word_drop_number("pid ");
  } else if (keep("Session: ") && keep_word_drop_number("session ")) {
    if (keep(", ")) keep_word_drop_number("process group ");
  }
  out.append(line);
  return out;
}

std::vector<std::string> LaunchChanges(const LaunchRecord& now, const LaunchRecord* earlier,
                                       const std::string& compared_with, const std::vector<std::string>& skipped) {
  std::vector<std::string> out;
  out.push_back("Compared with: " + (earlier == nullptr && compared_with.empty() ? "none (no earlier launch record)" : compared_with));
  for (const std::string& name : skipped) out.push_back("Skipped: " + name + " (not a readable launch record)");
  if (earlier == nullptr) return out;

  std::vector<std::string> command, where, environment, other;
  if (earlier->command_line != now.command_line) {
    command.push_back("~Commandline: " + earlier->command_line + " -> " + now.command_line);
  }
  const size_t common = std::min(earlier->params.size(), now.params.size());
  for (size_t i = 0; i < common; ++i) {
    if (earlier->params[i] != now.params[i]) {
      command.push_back("~Param " + std::to_string(i) + ": " + earlier->params[i] + " -> " + now.params[i]);
    }
  }
  for (size_t i = common; i < earlier->params.size(); ++i) {
    command.push_back("-Param " + std::to_string(i) + ": " + earlier->params[i]);
  }
  for (size_t i = common; i < now.params.size(); ++i) {
    command.push_back("+Param " + std::to_string(i) + ": " + now.params[i]);
  }

  // Environment: gone, then new, then changed, each in the order the names came.
  const std::vector<Difference> variables =
      CompareKeyed(KeyBy(earlier->environment, '=', false), KeyBy(now.environment, '=', false), '=');
  for (const char mark : {'-', '+', '~'}) {
    for (const Difference& d : variables) {
      if (d.mark != mark) continue;
      if (mark != '~') {
        environment.push_back(mark + d.line);
        continue;
      }
      const std::string list = ListChange(d.name, d.before, d.after, kListSeparator);
      environment.push_back("~" + d.name + ": " + (list.empty() ? d.before + " -> " + d.after : list));
    }
  }

  for (const Difference& d : CompareKeyed(KeyBy(earlier->context, ':', true), KeyBy(now.context, ':', true), ':')) {
    (IsWhereAndWho(d.name) ? where : other).push_back(ShownContextChange(d));
  }

  const std::string in = StdInChange(earlier->stdin_summary, now.stdin_summary);
  if (command.empty() && where.empty() && environment.empty() && other.empty() && in.empty()) {
    out.push_back("No differences");
    return out;
  }
  out.push_back("Legend: - gone, + new, ~ changed");
  auto group = [&out](const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    out.push_back(heading);
    out.insert(out.end(), lines.begin(), lines.end());
  };
  group("Command line and parameters:", command);
  group("Where and who:", where);
  group("Environment:", environment);
  group("Other context:", other);
  if (in.empty()) {
    out.push_back("StdIn: same");
  } else {
    group("Standard input:", {in});
  }
  return out;
}

}  // namespace text
