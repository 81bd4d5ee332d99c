#include "text/launch_changes.h"

#include <map>
#include <string_view>

namespace text {
namespace {

std::string_view NameOf(std::string_view line, char separator) {
  const size_t end = line.find(separator);
  return end == std::string_view::npos ? line : line.substr(0, end);
}

// Entries grouped by name, each name's values in the order they came, names in first-seen
// order; the same name twice is compared occurrence by occurrence.
struct Keyed {
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::string>, std::less<>> values;
};

Keyed KeyBy(const std::vector<std::string>& lines, char separator, bool stable) {
  Keyed keyed;
  for (const std::string& line : lines) {
    std::string name(NameOf(line, separator));
    auto [it, fresh] = keyed.values.try_emplace(name);
    if (fresh) keyed.names.push_back(name);
    it->second.push_back(stable ? WithoutProcessIds(line) : line);
  }
  return keyed;
}

// One line per entry added (+), removed (-) or changed (~) from before to after.
void CompareKeyed(const Keyed& before, const Keyed& after, char separator, std::vector<std::string>& out) {
  const std::vector<std::string> none;
  auto values_of = [&none](const Keyed& keyed, const std::string& name) -> const std::vector<std::string>& {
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
      if (old_values[i] != new_values[i]) {
        out.push_back("~" + name + ": " + value_part(old_values[i]) + " -> " + value_part(new_values[i]));
      }
    }
    for (size_t i = common; i < old_values.size(); ++i) out.push_back("-" + old_values[i]);
    for (size_t i = common; i < new_values.size(); ++i) out.push_back("+" + new_values[i]);
  }
}

std::string Counts(const StdInSummary& in) {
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
    if (before.line_ends == after.line_ends) return "StdIn: same lines, other line ends";
    return "StdIn: same lines, line ends " + before.line_ends + " -> " + after.line_ends;
  }
  std::string line = "StdIn: " + Counts(before) + " -> " + Counts(after);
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

}  // namespace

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
  const size_t header = out.size();

  if (earlier->command_line != now.command_line) {
    out.push_back("Commandline: " + earlier->command_line + " -> " + now.command_line);
  }
  const size_t common = std::min(earlier->params.size(), now.params.size());
  for (size_t i = 0; i < common; ++i) {
    if (earlier->params[i] != now.params[i]) {
      out.push_back("~Param " + std::to_string(i) + ": " + earlier->params[i] + " -> " + now.params[i]);
    }
  }
  for (size_t i = common; i < earlier->params.size(); ++i) {
    out.push_back("-Param " + std::to_string(i) + ": " + earlier->params[i]);
  }
  for (size_t i = common; i < now.params.size(); ++i) out.push_back("+Param " + std::to_string(i) + ": " + now.params[i]);

  CompareKeyed(KeyBy(earlier->environment, '=', false), KeyBy(now.environment, '=', false), '=', out);
  // Environment lines name the variable: "~NAME: old -> new" already; context lines likewise.
  CompareKeyed(KeyBy(earlier->context, ':', true), KeyBy(now.context, ':', true), ':', out);

  const std::string in = StdInChange(earlier->stdin_summary, now.stdin_summary);
  if (out.size() == header) {
    out.push_back(in.empty() ? "No differences" : in);
  } else {
    out.push_back(in.empty() ? "StdIn: same" : in);
  }
  return out;
}

}  // namespace text
