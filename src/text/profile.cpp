#include "text/profile.h"

#include "text/line_end.h"

#include <cstring>

namespace text {
namespace {

constexpr size_t kMaxValueBytes = 2047;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Ctrl-Z counts as a blank too: DOS editors ended files with it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A name in the file counts up to its first NUL, as the system compares names as C strings.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  a = a.substr(0, a.find('\0'));
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

size_t Find(std::string_view text, char c, size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  const void* hit = std::memchr(text.data() + from, c, text.size() - from);
  return hit == nullptr ? std::string_view::npos
                        : static_cast<size_t>(static_cast<const char*>(hit) - text.data());
}

// One line of the content: [begin, end) is its text, [end, next) its line end (empty for
// the last line when the content doesn't end with one).
struct Line {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
};

// Splits at CR LF, LF or a lone CR. The next CR and LF are remembered between lines, so a
// file that has only one kind isn't searched to its end for the other on every line.
class LineScanner {
 public:
  LineScanner(std::string_view text, size_t start)
      : text_(text), pos_(start), next_cr_(FindOrEnd('\r')), next_lf_(FindOrEnd('\n')) {}

  bool Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    if (next_cr_ < pos_) next_cr_ = FindOrEnd('\r');
    if (next_lf_ < pos_) next_lf_ = FindOrEnd('\n');
    line.begin = pos_;
    line.end = next_cr_ < next_lf_ ? next_cr_ : next_lf_;
    if (line.end == text_.size()) {
      line.next = line.end;
    } else if (text_[line.end] == '\r' && line.end + 1 < text_.size() &&
               text_[line.end + 1] == '\n') {
      line.next = line.end + 2;
    } else {
      line.next = line.end + 1;
    }
    pos_ = line.next;
    return true;
  }

 private:
  size_t FindOrEnd(char c) const {
    size_t at = Find(text_, c, pos_);
    return at == std::string_view::npos ? text_.size() : at;
  }

  std::string_view text_;
  size_t pos_;
  // A position equal to the size means "none left".
  size_t next_cr_;
  size_t next_lf_;
};

// kBareKey: a line without "=", a key without a value that hides later keys of its name.
enum class LineKind { kOther, kSection, kKey, kBareKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // trimmed, still quoted
  size_t equals = 0;       // offset of the key's "=" in the content
};

ParsedLine Parse(std::string_view content, const Line& line) {
  ParsedLine parsed;
  std::string_view text = Trim(content.substr(line.begin, line.end - line.begin));
  if (text.empty() || text.front() == ';') return parsed;
  // A header's name runs to the line's last "]"; without one the line is no header.
  const size_t close = text.front() == '[' ? text.rfind(']') : std::string_view::npos;
  if (close != std::string_view::npos) {
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(text.substr(1, close - 1));
    return parsed;
  }
  size_t equals = Find(text, '=', 0);
  if (equals == std::string_view::npos) {
    parsed.kind = LineKind::kBareKey;
    parsed.name = text;
    return parsed;
  }
  parsed.kind = LineKind::kKey;
  parsed.name = Trim(text.substr(0, equals));
  parsed.value = Trim(text.substr(equals + 1));
  parsed.equals = static_cast<size_t>(text.data() - content.data()) + equals;
  return parsed;
}

size_t BodyStart(std::string_view content) {
  return content.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
}

// The value as the system's reader hands it over in a 2048-byte buffer: cut at its first NUL,
// one pair of outer quotes removed, at most 2047 bytes. The closing quote is dropped as the
// last byte that fits, so a quoted value of exactly 2047 bytes loses its own last byte instead.
std::string_view ValueOf(std::string_view value) {
  value = value.substr(0, value.find('\0'));
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    std::string_view inner = value.substr(1);  // still ends with the closing quote
    if (inner.size() > kMaxValueBytes + 1) return inner.substr(0, kMaxValueBytes);
    inner = inner.substr(0, kMaxValueBytes);
    return inner.substr(0, inner.size() - 1);
  }
  return value.substr(0, kMaxValueBytes);
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view content, std::string_view section,
                                            std::string_view key) {
  LineScanner scanner(content, BodyStart(content));
  Line line;
  bool in_section = false;
  while (scanner.Next(line)) {
    ParsedLine parsed = Parse(content, line);
    if (parsed.kind == LineKind::kSection) {
      // Only the first section of that name counts, so its end ends the search.
      if (in_section) return std::nullopt;
      in_section = EqualsIgnoringCase(parsed.name, section);
    } else if (in_section && (parsed.kind == LineKind::kKey || parsed.kind == LineKind::kBareKey) &&
               EqualsIgnoringCase(parsed.name, key)) {
      if (parsed.kind == LineKind::kBareKey) return std::nullopt;
      return std::string(ValueOf(parsed.value));
    }
  }
  return std::nullopt;
}

std::string SetProfileValue(std::string_view content, std::string_view section,
                            std::string_view key, std::string_view value) {
  LineScanner scanner(content, BodyStart(content));
  Line line;
  bool in_section = false;
  bool section_found = false;
  Line insert_after;  // the section's header, then its last key line
  while (scanner.Next(line)) {
    ParsedLine parsed = Parse(content, line);
    if (parsed.kind == LineKind::kSection) {
      if (in_section) break;
      in_section = EqualsIgnoringCase(parsed.name, section);
      if (in_section) {
        section_found = true;
        insert_after = line;
      }
    } else if (in_section && parsed.kind == LineKind::kKey) {
      if (EqualsIgnoringCase(parsed.name, key)) {
        std::string result;
        result.reserve(content.size() + value.size());
        result.append(content.substr(0, parsed.equals + 1));
        result.append(value);
        result.append(content.substr(line.end));
        return result;
      }
      insert_after = line;
    } else if (in_section && parsed.kind == LineKind::kBareKey && EqualsIgnoringCase(parsed.name, key)) {
      // It would hide a key added after it: it becomes the key.
      const size_t name_end = static_cast<size_t>(parsed.name.data() - content.data()) + parsed.name.size();
      std::string result;
      result.reserve(content.size() + value.size() + 1);
      result.append(content.substr(0, name_end)).append("=").append(value);
      result.append(content.substr(line.end));
      return result;
    }
  }

  std::string result;
  result.reserve(content.size() + section.size() + key.size() + value.size() + 10);
  if (section_found) {
    result.append(content.substr(0, insert_after.next));
    if (insert_after.next == insert_after.end) result.append(kCrLf);
    result.append(key).append("=").append(value).append(kCrLf);
    result.append(content.substr(insert_after.next));
    return result;
  }
  result.append(content);
  char last = content.size() > BodyStart(content) ? content.back() : '\n';
  if (last != '\r' && last != '\n') result.append(kCrLf);
  result.append("[").append(section).append("]").append(kCrLf);
  result.append(key).append("=").append(value).append(kCrLf);
  return result;
}

}  // namespace text
