/*
 * Turns raw "Name: value" lines about how a program was started into text for a reader.
 * ShownContext puts one summary sentence first, when there is anything to sum up, and then every
 * raw line in its old order. The summary looks lines up by name across the whole list, while each
 * shown line is worked out from its own text alone, chosen by its prefix. Text that matches no
 * known form passes through unchanged. The helpers keep no state and work on views into the raw
 * strings, which must stay alive until the resulting strings are built.
 */
#include "text/shown_context.h"

#include <cstdint>
#include <optional>

namespace text {
namespace {

// The value of the first line named name ("Name: value"), if there is one.
std::optional<std::string_view> ValueOf(const std::vector<std::string>& lines, std::string_view name) {
  // The ": " straight after the name is part of the match, so looking up "Handle 1" does not stop
  // at a "Handle 10: ..." line. A line with nothing after ": " gives an empty view, which callers
  // can tell from nullopt.
  for (const std::string& line : lines) {
    const std::string_view view(line);
    if (view.size() >= name.size() + 2 && view.starts_with(name) && view.substr(name.size(), 2) == ": ") {
      return view.substr(name.size() + 2);
    }
  }
  return std::nullopt;
}

// Empty text is not a number here, so callers need no check of their own before using the digits.
bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// The last part of a program's path: a POSIX path ends at its last '/', any other at its last
// '/' or '\'.
std::string_view BaseName(std::string_view path) {
  // A backslash is an ordinary character in a POSIX name: "/opt/a\b" gives "a\b", while
  // "C:\bin\a.exe" gives "a.exe". A path ending in a separator gives an empty name, which
  // StartedBy reports as an unknown program.
  const size_t end = path.starts_with("/") ? path.rfind('/') : path.find_last_of("/\\");
  return end == std::string_view::npos ? path : path.substr(end + 1);
}

// "Started by ..." from the Parent line: "pid N, program[, command line ...]" (on Windows
// "pid N, ended" or an unknown program), or "unknown".
std::string StartedBy(std::optional<std::string_view> parent) {
  if (!parent || !parent->starts_with("pid ")) return "Started by an unknown program";
  std::string_view rest = parent->substr(4);
  const size_t comma = rest.find(", ");
  // Without a comma, find gives npos and substr takes all the rest, so "pid 42" alone still yields
  // its number.
  const std::string_view pid = rest.substr(0, comma);
  if (!Digits(pid)) return "Started by an unknown program";
  const std::string pid_part = " (pid " + std::string(pid) + ")";
  if (comma == std::string_view::npos) return "Started by an unknown program" + pid_part;
  std::string_view program = rest.substr(comma + 2);
  // The command line is cut off before BaseName runs, since a slash in an argument would otherwise
  // be taken for the last separator. "pid 42, /usr/bin/make, command line make -C /src" becomes
  // "Started by make (pid 42)".
  program = program.substr(0, program.find(", command line "));
  if (program == "ended") return "Started by a program that has ended" + pid_part;
  if (program.starts_with("program unknown") || BaseName(program).empty()) {
    return "Started by an unknown program" + pid_part;
  }
  return "Started by " + std::string(BaseName(program)) + pid_part;
}

// A standard handle in the summary's words; terminal names the controlling terminal, which
// the summary names already.
std::string HandleInWords(std::optional<std::string_view> handle, std::string_view terminal, bool input) {
  if (!handle || handle->empty()) return "unknown";
  if (*handle == "device /dev/null") return input ? "nothing (/dev/null)" : "discarded (/dev/null)";
  // Only the terminal already named earlier in the sentence is shortened; a handle on a different
  // terminal keeps its full text.
  if (handle->starts_with("terminal ") && handle->substr(9) == terminal) return "terminal";
  return std::string(*handle);
}

constexpr std::string_view kHandleNames[] = {"standard input", "standard output", "standard error"};

// bytes marks limits that count bytes, whose numbers are shown with units; the others stay plain
// counts.
struct LimitWords {
  std::string_view name;
  std::string_view meaning;
  bool bytes;
};

constexpr LimitWords kLimits[] = {
    {"NOFILE", "open files", false}, {"NPROC", "processes", false},       {"CORE", "core file size", true},
    {"STACK", "stack size", true},   {"AS", "address space", true},      {"FSIZE", "file size", true},
};

std::optional<uint64_t> Number(std::string_view text) {
  // UINT64_MAX has 20 digits, so longer text is refused at once, even if it only has leading
  // zeros.
  if (!Digits(text) || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (const char ch : text) {
    const uint64_t digit = static_cast<uint64_t>(ch - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently. With value
    // 1844674407370955161 a next digit 5 just fits, while 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// A byte count with its unit: exact where it is a whole number of KiB, MiB and so on, and
// for any other count the bytes with a rounded figure beside them.
std::string Bytes(uint64_t value) {
  static constexpr std::string_view kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (value < 1024) return std::to_string(value) + (value == 1 ? " byte" : " bytes");
  size_t unit = 0;
  if (value % 1024 == 0) {
    uint64_t whole = value / 1024;
    // 8388608 becomes 8192 KiB and then 8 MiB; 1572864 stops at 1536 KiB, as another division
    // would not be exact. The value is at least 1024 here, so whole is never 0.
    while (whole % 1024 == 0 && unit + 1 < std::size(kUnits)) {
      whole /= 1024;
      ++unit;
    }
    return std::to_string(whole) + " " + std::string(kUnits[unit]);
  }
  while (unit + 1 < std::size(kUnits) && (value >> (10 * (unit + 2))) > 0) ++unit;
  // Tenths counted in integers: a formatted float would follow the locale's decimal point.
  // Rounded half away from zero by hand: the maths library is one more to load on every start.
  const double exact = static_cast<double>(value) * 10 / static_cast<double>(uint64_t{1} << (10 * (unit + 1)));
  // The cast drops the fraction, which the next step uses to round. For 1500 bytes, exact is about
  // 14.65, so 14 tenths become 15 and the text reads "1500 bytes (about 1.5 KiB)".
  uint64_t tenths = static_cast<uint64_t>(exact);
  if (exact - static_cast<double>(tenths) >= 0.5) ++tenths;
  const std::string figure = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  return std::to_string(value) + " bytes (about " + figure + " " + std::string(kUnits[unit]) + ")";
}

std::string LimitValue(std::string_view value, const LimitWords& limit) {
  if (value == "unlimited") return "unlimited";
  const std::optional<uint64_t> number = Number(value);
  // Text that is no number, or one too large for 64 bits, is shown as it came.
  if (!number) return std::string(value);
  if (limit.name == "CORE" && *number == 0) return "0 (no core files)";
  return limit.bytes ? Bytes(*number) : std::string(value);
}

std::string ShownLimit(std::string_view raw) {
  // "Limit NAME: soft A, hard B" or "Limit NAME: unknown"
  const size_t colon = raw.find(": ");
  // The caller has checked for "Limit " and a ": ", and this relies on both: 6 is the prefix's
  // length, and the colon cannot come before it.
  const std::string_view name = raw.substr(6, colon - 6);
  const std::string_view value = raw.substr(colon + 2);
  for (const LimitWords& limit : kLimits) {
    if (limit.name != name) continue;
    std::string out = "Limit " + std::string(name) + " (" + std::string(limit.meaning) + "): ";
    const size_t hard = value.find(", hard ");
    // A value not in the soft and hard form, such as "unknown", still gets the limit's meaning in
    // front. "soft 0, hard unlimited" for CORE becomes "soft 0 (no core files), hard unlimited".
    if (!value.starts_with("soft ") || hard == std::string_view::npos) return out + std::string(value);
    return out + "soft " + LimitValue(value.substr(5, hard - 5), limit) + ", hard " +
           LimitValue(value.substr(hard + 7), limit);
  }
  return std::string(raw);
}

// An empty meaning leaves the signal's name without a remark, as for a blocked CHLD.
struct SignalWords {
  std::string_view name;
  std::string_view ignored;  // what ignoring it means
  std::string_view blocked;  // what blocking it means
};

constexpr SignalWords kSignals[] = {
    {"HUP", "closing its terminal does not end it", "a hang-up is held back"},
    {"INT", "Ctrl+C does not stop it", "Ctrl+C is held back"},
    {"QUIT", "Ctrl+\\ does not stop it", "Ctrl+\\ is held back"},
    {"TERM", "a plain kill does not end it", "a plain kill is held back"},
    {"PIPE", "writing to a closed pipe does not end it", "writing to a closed pipe is held back"},
    {"TSTP", "Ctrl+Z does not suspend it", "Ctrl+Z is held back"},
    {"CHLD", "ended children leave no exit status to wait for", ""},
};

std::string ShownSignals(std::string_view label, std::string_view list, bool ignored) {
  std::string out = std::string(label) + ": ";
  if (list == "none" || list.empty()) return out + std::string(list);
  bool first = true;
  // begin ends up one past the list's size after the last name, which stops the loop. Repeated
  // spaces give empty names, which are skipped, and a signal missing from the table is listed by
  // name alone.
  for (size_t begin = 0; begin <= list.size();) {
    const size_t end = std::min(list.find(' ', begin), list.size());
    const std::string_view name = list.substr(begin, end - begin);
    begin = end + 1;
    if (name.empty()) continue;
    if (!first) out += ", ";
    first = false;
    out += name;
    for (const SignalWords& words : kSignals) {
      const std::string_view meaning = ignored ? words.ignored : words.blocked;
      if (words.name == name && !meaning.empty()) out += " (" + std::string(meaning) + ")";
    }
  }
  return out;
}

// "/proc/self/cgroup" as one line: entries "id:controllers:path" joined by spaces (a path may
// hold a space of its own). The unified hierarchy's path where there is one; otherwise the
// unit the service manager's hierarchy (or the first) names.
std::string ShownControlGroup(std::string_view value) {
  struct Group {
    std::string_view controllers;
    // Owned rather than a view, because later tokens are appended when the path holds spaces.
    std::string path;
  };
  std::vector<Group> groups;
  // A token opens an entry only with digits before its first colon and a second colon after it. In
  // "0::/a b" the token "b" fails this and is joined back on, giving the path "/a b".
  auto starts_entry = [](std::string_view token) {
    const size_t first = token.find(':');
    return first != std::string_view::npos && first > 0 && Digits(token.substr(0, first)) &&
           token.find(':', first + 1) != std::string_view::npos;
  };
  for (size_t begin = 0; begin < value.size();) {
    const size_t end = std::min(value.find(' ', begin), value.size());
    const std::string_view token = value.substr(begin, end - begin);
    begin = end + 1;
    if (starts_entry(token)) {
      const size_t first = token.find(':');
      const size_t second = token.find(':', first + 1);
      groups.push_back({token.substr(first + 1, second - first - 1), std::string(token.substr(second + 1))});
    } else if (!groups.empty()) {
      groups.back().path += " " + std::string(token);
    } else {
      // Text before any entry means the value is not in the expected form, so it is returned
      // whole.
      return std::string(value);
    }
  }
  if (groups.empty()) return std::string(value);
  // An entry with no controllers wins wherever it stands in the list, and its full path is shown,
  // not just the last part.
  for (const Group& group : groups) {
    if (group.controllers.empty()) return group.path;
  }
  const Group* named = &groups.front();
  for (const Group& group : groups) {
    if (group.controllers == "name=systemd") named = &group;
  }
  const size_t slash = named->path.rfind('/');
  const std::string unit = slash == std::string::npos ? named->path : named->path.substr(slash + 1);
  // "/system.slice/cron.service" gives "unit cron.service"; a path of "/" has no last part and is
  // shown as it is.
  return unit.empty() ? named->path : "unit " + unit;
}

}  // namespace

std::string ContextSummary(const std::vector<std::string>& raw) {
  const std::optional<std::string_view> parent = ValueOf(raw, "Parent");
  const std::optional<std::string_view> session = ValueOf(raw, "Session");
  const std::optional<std::string_view> console = ValueOf(raw, "Console");
  // The names of the lines present decide which platform's wording and handle names apply; there
  // is no separate flag for it.
  const bool windows = ValueOf(raw, "Handle input").has_value() || console.has_value();
  const std::optional<std::string_view> input = ValueOf(raw, windows ? "Handle input" : "Handle 0");
  const std::optional<std::string_view> output = ValueOf(raw, windows ? "Handle output" : "Handle 1");
  const std::optional<std::string_view> directory = ValueOf(raw, "Directory");
  // With none of these lines there is nothing to sum up, and the empty result tells ShownContext
  // to add no line. If even one is present, the missing ones are worded as unknown.
  if (!parent && !session && !console && !input && !output && !directory) return {};

  std::string line = StartedBy(parent);
  std::string_view terminal;
  if (windows) {
    if (console == "attached") line += " with a console";
    else if (console == "none") line += " without a console";
    else line += ", console unknown";
  } else {
    // terminal is everything after "terminal " in the Session value. It is also passed to
    // HandleInWords below, and stays empty on Windows.
    const size_t at = session ? session->find("terminal ") : std::string_view::npos;
    terminal = at == std::string_view::npos ? std::string_view() : session->substr(at + 9);
    if (terminal == "none") line += " without a terminal";
    else if (terminal.empty() || terminal == "unknown") line += ", terminal unknown";
    else line += " on terminal " + std::string(terminal);
  }
  line += "; input: " + HandleInWords(input, terminal, true);
  line += "; output: " + HandleInWords(output, terminal, false);
  line += "; directory: " + (directory ? std::string(*directory) : std::string("unknown"));
  return line;
}

std::string ShownContextLine(std::string_view raw) {
  for (size_t fd = 0; fd < std::size(kHandleNames); ++fd) {
    const std::string name = "Handle " + std::to_string(fd);
    // The ": " keeps "Handle 10" from being taken for handle 1, and "Handle input" matches no
    // number, so it passes through unchanged.
    if (raw.starts_with(name + ": ")) {
      return name + " (" + std::string(kHandleNames[fd]) + ")" + std::string(raw.substr(name.size()));
    }
  }
  if (raw.starts_with("Limit ") && raw.find(": ") != std::string_view::npos) return ShownLimit(raw);
  // Both signal prefixes are 17 characters long, which is where the list of names begins.
  if (raw.starts_with("Signals ignored: ")) return ShownSignals("Signals ignored", raw.substr(17), true);
  if (raw.starts_with("Signals blocked: ")) return ShownSignals("Signals blocked", raw.substr(17), false);
  if (raw.starts_with("Control group: ")) return "Control group: " + ShownControlGroup(raw.substr(15));
  return std::string(raw);
}

std::vector<std::string> ShownContext(const std::vector<std::string>& raw) {
  std::vector<std::string> shown;
  shown.reserve(raw.size() + 1);
  std::string summary = ContextSummary(raw);
  if (!summary.empty()) shown.push_back(std::move(summary));
  for (const std::string& line : raw) shown.push_back(ShownContextLine(line));
  return shown;
}

}  // namespace text
