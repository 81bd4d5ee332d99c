#include "text/command_line.h"

namespace text {
namespace {

bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

// Takes one token starting at pos (separators and empty quote pairs skipped first),
// leaving pos just past it. Bytes step one at a time: in UTF-8 no byte of a multi-byte
// character equals a quote or a separator.
std::string NextToken(std::string_view line, size_t& pos) {
  for (;;) {
    if (pos < line.size() && IsSeparator(static_cast<unsigned char>(line[pos]))) {
      ++pos;
    } else if (pos + 1 < line.size() && line[pos] == '"' && line[pos + 1] == '"') {
      pos += 2;
    } else {
      break;
    }
  }
  std::string token;
  while (pos < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[pos]);
    if (c == 0 || IsSeparator(c)) break;
    if (c == '"') {
      ++pos;
      while (pos < line.size() && line[pos] != '"' && line[pos] != '\0') token += line[pos++];
      if (pos < line.size() && line[pos] == '"') ++pos;
      continue;
    }
    token += line[pos++];
  }
  return token;
}

}  // namespace

std::string BuildCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    const std::string& arg = args[i];
    // Every control byte, DEL included, is quoted so that the line shows where it stands.
    bool quote = arg.empty();
    for (unsigned char c : arg) quote = quote || IsSeparator(c) || c == 127;
    if (quote) {
      line += '"';
      line += arg;
      line += '"';
    } else {
      line += arg;
    }
  }
  return line;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  tokens.push_back(NextToken(line, pos));
  for (;;) {
    std::string token = NextToken(line, pos);
    if (token.empty()) break;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace text
