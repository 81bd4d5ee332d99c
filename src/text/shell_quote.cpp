#include "text/shell_quote.h"

#include <set>

namespace text {
namespace {

bool PlainShellByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/' || c == ',' || c == ':' || c == '@' || c == '%' || c == '+';
}

}  // namespace

std::string QuotePosixShellWord(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word) plain = plain && PlainShellByte(c);
  if (plain) return std::string(word);
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string PosixShellCommand(std::string_view directory, const std::vector<std::string>& environment,
                              const std::vector<std::string>& argv, std::string_view started_as) {
  std::string out;
  if (!directory.empty()) {
    out += "cd -- ";
    out += QuotePosixShellWord(directory);
    out += " && ";
  }
  // A comment ends at the line's end: only words that can't end it, or can't be misread, are
  // named in it.
  auto nameable = [](std::string_view word) {
    for (const char c : word) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return !word.empty();
  };
  std::vector<std::string> notes;
  // After --, env takes NAME=value words until the first word without '='.
  out += "env -i --";
  std::set<std::string_view> names;
  size_t nameless = 0;
  for (const std::string& entry : environment) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) {
      ++nameless;
      continue;
    }
    // env sets one value per name, the last one given; a program reads the first of the same
    // name, so that one is kept.
    const std::string_view name = std::string_view(entry).substr(0, equals);
    if (!names.insert(name).second) {
      notes.push_back(nameable(name) ? "a second " + QuotePosixShellWord(name) : std::string("a name given again"));
      continue;
    }
    out += ' ';
    out += QuotePosixShellWord(entry);
  }
  if (nameless > 0) notes.push_back(std::to_string(nameless) + (nameless == 1 ? " entry" : " entries") + " without a name");
  for (const std::string& arg : argv) {
    out += ' ';
    out += QuotePosixShellWord(arg);
  }
  if (!started_as.empty()) {
    notes.push_back(nameable(started_as) ? "the name it was started as, " + QuotePosixShellWord(started_as)
                                         : std::string("the name it was started as"));
  }
  if (!notes.empty()) {
    out += "  # env can't repeat:";
    for (size_t i = 0; i < notes.size(); ++i) out += (i == 0 ? " " : ", ") + notes[i];
  }
  return out;
}

std::string_view CmdProgramWord(std::string_view raw_command_line) {
  if (!raw_command_line.empty() && raw_command_line.front() == '"') {
    const size_t close = raw_command_line.find('"', 1);
    return raw_command_line.substr(0, close == std::string_view::npos ? close : close + 1);
  }
  return raw_command_line.substr(0, raw_command_line.find_first_of(" \t"));
}

std::string CmdCommand(std::string_view directory, std::string_view raw_command_line, std::string_view program_path,
                       bool word_finds_program) {
  // Pasted into cmd, a CR or LF ends the line and whatever follows runs as a command of its
  // own; no quoting carries one, so the copy says so in a line that runs nothing.
  if (directory.find_first_of("\r\n") != std::string_view::npos ||
      raw_command_line.find_first_of("\r\n") != std::string_view::npos ||
      program_path.find_first_of("\r\n") != std::string_view::npos) {
    return std::string(kCmdCannotRepeat);
  }
  const std::string_view word = CmdProgramWord(raw_command_line);
  const std::string_view rest = raw_command_line.substr(word.size());
  if (word.size() > 1 && word.front() == '"' && word.back() == '"' && !rest.empty() && rest.front() != ' ' &&
      rest.front() != '\t') {
    return std::string(kCmdCannotRepeatJoinedName);
  }
  std::string out;
  if (!directory.empty()) {
    out += "cd /d \"";
    out += directory;
    out += "\" && ";
  }
  const bool by_path = !word_finds_program && !program_path.empty();
  bool quoted = false;
  for (const char c : by_path ? "\"" + std::string(program_path) + "\"" + std::string(rest) : std::string(raw_command_line)) {
    if (c == '"') quoted = !quoted;
    // cmd expands %NAME% even at its prompt; outside quotes ^% keeps the name from matching.
    if (!quoted && (c == '^' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')' || c == '%')) {
      out += '^';
    }
    out += c;
  }
  // rem takes the rest of its line as it stands, operators and quotes alike; after a quote left
  // open it would be read as part of the last argument, so it is left out.
  if (by_path && !quoted) {
    out += " & rem started as ";
    out += word;
  }
  return out;
}

}  // namespace text
