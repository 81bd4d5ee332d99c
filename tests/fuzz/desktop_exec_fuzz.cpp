// Desktop entries of any bytes and any parameters: the Exec line found is one of the entry's
// lines, its words quoted again split back to the same words, and the lines said of a launch
// are bounded in number and length, one for each parameter in order. Parameters that are the
// line's own words, or names given to %F, are read as exactly that.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "text/desktop_exec.h"

namespace {

// Longer than any line says of itself beyond the Exec line's words it quotes.
constexpr size_t kLineSlack = 512;
constexpr size_t kMostParams = 256;
constexpr size_t kMostWords = 64;

// word as the Exec line writes it in a desktop file: in quotes, with the quoting rule's
// escapes, then the string escape for each backslash.
std::string QuotedForExec(std::string_view word) {
  std::string out = "\"";
  for (const char c : word) {
    if (c == '"' || c == '`' || c == '$') {
      out += '\\';
      out += c;
    } else if (c == '\\') {
      out += "\\\\\\\\";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void CheckLines(std::string_view exec, const std::vector<std::string>& params, const std::vector<std::string>& lines,
                size_t words) {
  Check(!lines.empty() && lines[0] == "Desktop entry Exec: " + std::string(exec), "the Exec line not first");
  Check(lines.size() <= 4 + params.size() + 2 * words, "more lines than parameters and words give");
  size_t next_param = 0;
  for (const std::string& line : lines) {
    Check(line.starts_with("Desktop entry "), "a line of another kind");
    Check(line.size() <= exec.size() + kLineSlack, "a line longer than its bound");
    if (line.starts_with("Desktop entry Param ") && !line.starts_with("Desktop entry Params")) {
      Check(line.starts_with("Desktop entry Param " + std::to_string(next_param) + ": "), "a parameter out of order");
      ++next_param;
    }
  }
  const bool matched = words > 0 && words <= kMostWords && !params.empty() && params.size() <= kMostParams;
  Check(next_param == (matched ? params.size() : 0), "not one line for each parameter");
}

}  // namespace

// Layout: the input cut at NUL bytes; the first piece is the entry (or, when it has no Exec
// key, the Exec line itself), the others the parameters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  for (size_t begin = 0;;) {
    const size_t nul = input.find('\0', begin);
    pieces.emplace_back(input.substr(begin, nul == std::string_view::npos ? std::string_view::npos : nul - begin));
    if (nul == std::string_view::npos) break;
    begin = nul + 1;
  }
  const std::string& entry = pieces[0];
  const std::optional<std::string> found = text::DesktopEntryExec(entry);
  if (found) {
    Check(found->find('\n') == std::string::npos && entry.find(*found) != std::string::npos,
          "the Exec value is none of the entry's lines");
  }
  const std::string exec = found.value_or(entry);
  std::vector<std::string> params(pieces.begin() + 1, pieces.end());
  if (params.empty()) params.push_back("tarvel");

  const std::optional<std::vector<text::ExecWord>> words = text::SplitExecLine(exec);
  size_t word_count = 0;
  if (words) {
    word_count = words->size();
    std::string again;
    for (const text::ExecWord& word : *words) {
      Check(word.text.size() <= exec.size(), "a word longer than its line");
      Check(word.quoted || !word.text.empty(), "an empty word that was not quoted");
      if (!again.empty()) again += ' ';
      again += QuotedForExec(word.text);
    }
    const std::optional<std::vector<text::ExecWord>> back = text::SplitExecLine(again);
    Check(back && back->size() == words->size(), "words quoted again split otherwise");
    for (size_t i = 0; i < words->size(); ++i) {
      Check((*back)[i].quoted && (*back)[i].text == (*words)[i].text, "a word quoted again reads otherwise");
    }
  }
  CheckLines(exec, params, text::DesktopExecLines(exec, params), word_count);

  // The line's words given back as its parameters: each from its word as written, when no
  // word holds a % (which could be a field code).
  if (words && !words->empty() && words->size() <= kMostWords) {
    std::vector<std::string> given;
    std::string line;
    bool plain = true;
    for (const text::ExecWord& word : *words) {
      plain = plain && word.text.find('%') == std::string::npos;
      given.push_back(word.text);
      if (!line.empty()) line += ' ';
      line += QuotedForExec(word.text);
    }
    if (plain) {
      const std::vector<std::string> lines = text::DesktopExecLines(line, given);
      CheckLines(line, given, lines, given.size());
      Check(lines.size() == 1 + given.size(), "the line's own words look wrong");
      for (size_t j = 1; j < given.size(); ++j) {
        Check(lines[1 + j].ends_with(" as written"), "a word given as written read otherwise");
      }
    }
  }

  // The parameters as the files given to %F: each from it, nothing wrong, unless one starts
  // "-" (an option) or holds a % (a code left).
  if (params.size() <= kMostParams) {
    bool names = true;
    for (size_t j = 1; j < params.size(); ++j) {
      names = names && !params[j].starts_with('-') && params[j].find('%') == std::string::npos;
    }
    if (names) {
      const std::string line = QuotedForExec(params[0]) + " %F";
      const std::vector<std::string> lines = text::DesktopExecLines(line, params);
      CheckLines(line, params, lines, 2);
      Check(lines.size() == 1 + params.size(), "names given to %F look wrong");
      for (size_t j = 1; j < params.size(); ++j) {
        Check(lines[1 + j] == "Desktop entry Param " + std::to_string(j) + ": from %F", "a name not from %F");
      }
    }
  }
  return 0;
}
