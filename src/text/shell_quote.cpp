#include "text/shell_quote.h"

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
                              const std::vector<std::string>& argv) {
  std::string out;
  if (!directory.empty()) {
    out += "cd -- ";
    out += QuotePosixShellWord(directory);
    out += " && ";
  }
  // After --, env takes NAME=value words until the first word without '='.
  out += "env -i --";
  for (const std::string& entry : environment) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    out += ' ';
    out += QuotePosixShellWord(entry);
  }
  for (const std::string& arg : argv) {
    out += ' ';
    out += QuotePosixShellWord(arg);
  }
  return out;
}

std::string CmdCommand(std::string_view directory, std::string_view raw_command_line) {
  // Pasted into cmd, a CR or LF ends the line and whatever follows runs as a command of its
  // own; no quoting carries one, so the copy says so in a line that runs nothing.
  if (directory.find_first_of("\r\n") != std::string_view::npos ||
      raw_command_line.find_first_of("\r\n") != std::string_view::npos) {
    return std::string(kCmdCannotRepeat);
  }
  std::string out;
  if (!directory.empty()) {
    out += "cd /d \"";
    out += directory;
    out += "\" && ";
  }
  bool quoted = false;
  for (const char c : raw_command_line) {
    if (c == '"') quoted = !quoted;
    // cmd expands %NAME% even at its prompt; outside quotes ^% keeps the name from matching.
    if (!quoted && (c == '^' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')' || c == '%')) {
      out += '^';
    }
    out += c;
  }
  return out;
}

}  // namespace text
