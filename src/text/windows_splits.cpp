/*
 * Splits a command line into arguments under two sets of rules that part ways over quotes. Each
 * takes the first argument by simpler rules, with no backslash escapes, then walks the rest once
 * from left to right. An empty line still gives one empty argument.
 */
#include "text/windows_splits.h"

namespace text {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Both splitters stop at a NUL, as the C string they are handed would.
std::string_view UpToNul(std::string_view line) { return line.substr(0, line.find('\0')); }

}  // namespace

std::vector<std::string> SplitLikeCRuntime(std::string_view raw, const std::function<bool(unsigned char)>& is_lead_byte) {
  const std::string_view s = UpToNul(raw);
  // Copies the character at p (both bytes of a double-byte one) and moves past it.
  auto take = [&](std::string& arg, size_t& p) {
    arg += s[p];
    // The second byte goes along unexamined, since in some code pages it can have the value of a
    // backslash.
    if (is_lead_byte && is_lead_byte(static_cast<unsigned char>(s[p])) && p + 1 < s.size()) arg += s[++p];
    ++p;
  };
  std::vector<std::string> args;
  size_t p = 0;
  // Argument 0: quotes only toggle; no backslash rules.
  {
    std::string arg;
    bool quoted = false;
    while (p < s.size() && (quoted || !IsBlank(s[p]))) {
      if (s[p] == '"') {
        quoted = !quoted;
        ++p;
      } else {
        take(arg, p);
      }
    }
    args.push_back(std::move(arg));
  }
  for (;;) {
    while (p < s.size() && IsBlank(s[p])) ++p;
    if (p >= s.size()) break;
    std::string arg;
    bool quoted = false;
    for (;;) {
      bool copy = true;
      // Backslashes are counted before any is written, because their meaning depends on what
      // follows: before a quote each pair gives one and an odd one makes the quote literal;
      // elsewhere all stay. Three and a quote give one backslash and a quote character.
      size_t slashes = 0;
      while (p < s.size() && s[p] == '\\') {
        ++p;
        ++slashes;
      }
      if (p < s.size() && s[p] == '"') {
        if (slashes % 2 == 0) {
          if (quoted && p + 1 < s.size() && s[p + 1] == '"') {
            ++p;  // "" inside quotes: a literal quote, still quoted
          } else {
            copy = false;
            quoted = !quoted;
          }
        }
        slashes /= 2;
      }
      arg.append(slashes, '\\');
      // Comes after the backslashes are added, so those that end an argument are kept.
      if (p >= s.size() || (!quoted && IsBlank(s[p]))) break;
      if (copy) {
        take(arg, p);
      } else {
        ++p;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::vector<std::string> SplitLikeShell(std::string_view raw) {
  const std::string_view s = UpToNul(raw);
  std::vector<std::string> args;
  size_t p = 0;
  if (p < s.size() && s[p] == '"') {
    ++p;
    const size_t end = s.find('"', p);
    // Without a closing quote the rest of the line is the argument. With one, the next argument
    // may follow directly: "a"b gives a and b.
    args.emplace_back(s.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p));
    p = end == std::string_view::npos ? s.size() : end + 1;
  } else {
    while (p < s.size() && !IsBlank(s[p])) ++p;
    args.emplace_back(s.substr(0, p));
  }
  while (p < s.size() && IsBlank(s[p])) ++p;
  if (p >= s.size()) return args;

  std::string arg;
  // Unlike the other splitter, a doubled quote inside quotes gives a literal quote and also leaves
  // the quoted part: "a""b c" splits at the blank here, but stays one argument there.
  int quotes = 0;  // odd while inside quotes
  size_t slashes = 0;
  while (p < s.size()) {
    const char c = s[p];
    if (IsBlank(c) && quotes == 0) {
      args.push_back(std::move(arg));
      arg.clear();
      while (p < s.size() && IsBlank(s[p])) ++p;
      slashes = 0;
      // Trailing blanks add no empty argument.
      if (p >= s.size()) return args;
      continue;
    }
    if (c == '\\') {
      arg += c;
      ++slashes;
      ++p;
      continue;
    }
    if (c == '"') {
      if (slashes % 2 == 0) {
        // The backslashes are already in arg, so half are taken back; for a literal quote the odd
        // one goes too.
        arg.resize(arg.size() - slashes / 2);
        ++quotes;
      } else {
        arg.resize(arg.size() - slashes / 2 - 1);
        arg += '"';
      }
      ++p;
      slashes = 0;
      while (p < s.size() && s[p] == '"') {
        if (++quotes == 3) {
          arg += '"';
          quotes = 0;
        }
        ++p;
      }
      // Two means opened and closed again, so blanks split once more.
      if (quotes == 2) quotes = 0;
      continue;
    }
    arg += c;
    slashes = 0;
    ++p;
  }
  args.push_back(std::move(arg));
  return args;
}

}  // namespace text
