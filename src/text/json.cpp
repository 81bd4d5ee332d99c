/*
 * Writes byte strings as JSON and reads JSON text back into values, by recursive descent over a
 * single cursor. ParseJson makes a Parser for one call; Value looks at the next byte and hands
 * over to Object, Array, String or Number, and the first two call Value again for what they hold.
 * JsonBytes undoes the choice AppendJsonBytes made between a plain string and a base64 object. A
 * failed parse is passed straight up as false, then nullopt, with no position or reason.
 */
#include "text/json.h"

#include "text/base64.h"
#include "text/utf8_sequence.h"

namespace text {
namespace {

bool ValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// pos_ only moves forward and never passes the end of s_, which the subtraction in Hex4 and the
// substr calls depend on. When Value fails, pos_ and the output may be half advanced; Document
// then drops the partial value.
class Parser {
 public:
  Parser(std::string_view text, size_t max_values) : s_(text), values_left_(max_values) {}

  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    SkipSpace();
    if (pos_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  static constexpr int kMaxDepth = 64;

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool Take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // v must be freshly made, as null and false rely on its defaults. The budget is charged before
  // anything is read, containers included and member names not, so [1,2] costs three.
  bool Value(JsonValue& v, int depth) {
    if (depth > kMaxDepth || values_left_ == 0) return false;
    --values_left_;
    SkipSpace();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.kind = JsonValue::Kind::kString;
      return String(v.text);
    }
    if (Word("true")) {
      v.kind = JsonValue::Kind::kBool;
      v.boolean = true;
      return true;
    }
    if (Word("false")) {
      v.kind = JsonValue::Kind::kBool;
      return true;
    }
    if (Word("null")) return true;
    // Anything else must be a number. A stray byte fails in Number for want of a digit, which is
    // also how a comma right before ] is refused.
    v.kind = JsonValue::Kind::kNumber;
    return Number(v.text);
  }

  bool Digits() {
    const size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool Number(std::string& out) {
    const size_t start = pos_;
    Take('-');
    // A leading zero stands alone: 012 is read as 0, and the 12 left over makes the caller fail.
    if (Take('0')) {
    } else if (!Digits()) {
      return false;
    }
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    out.assign(s_.substr(start, pos_ - start));
    return true;
  }

  bool Hex4(char32_t& value) {
    if (s_.size() - pos_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      value = value << 4 | static_cast<char32_t>(d);
    }
    return true;
  }

  bool String(std::string& out) {
    // Object calls this without looking at the next byte, so the opening quote is checked here.
    if (!Take('"')) return false;
    for (;;) {
      if (pos_ >= s_.size()) return false;
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        const size_t n = Utf8SequenceLength(s_, pos_);
        if (n == 0) return false;
        out.append(s_.substr(pos_, n));
        pos_ += n;
        continue;
      }
      ++pos_;
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t cp = 0;
          if (!Hex4(cp)) return false;
          // A low surrogate may not come first, and a high one needs an escaped low one right
          // after it. In hex, D83D then DE00 gives 10000 + (3D << 10) + 200 = 1F600.
          if (cp >= 0xdc00 && cp <= 0xdfff) return false;
          if (cp >= 0xd800 && cp <= 0xdbff) {
            char32_t low = 0;
            if (!Word("\\u") || !Hex4(low) || low < 0xdc00 || low > 0xdfff) return false;
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  bool Array(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::kArray;
    ++pos_;
    SkipSpace();
    if (Take(']')) return true;
    for (;;) {
      // The reference stays good during the call, as deeper levels add to the child's own items
      // and never to this vector.
      v.items.emplace_back();
      if (!Value(v.items.back(), depth + 1)) return false;
      SkipSpace();
      if (Take(']')) return true;
      if (!Take(',')) return false;
    }
  }

  bool Object(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::kObject;
    ++pos_;
    SkipSpace();
    if (Take('}')) return true;
    for (;;) {
      SkipSpace();
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (!Take(':')) return false;
      v.items.emplace_back();
      if (!Value(v.items.back(), depth + 1)) return false;
      // Added only once the value is read, so keys and items have equal length in a finished
      // object. A repeated name is kept, and Find returns the first.
      v.keys.push_back(std::move(key));
      SkipSpace();
      if (Take('}')) return true;
      if (!Take(',')) return false;
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  size_t values_left_;
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative, pass the c < 0x20 test and
    // index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void AppendJsonBytes(std::string& out, std::string_view bytes) {
  if (ValidUtf8(bytes)) {
    AppendJsonString(out, bytes);
    return;
  }
  out += "{\"base64\":\"";
  out += EncodeBase64(bytes);
  out += "\"}";
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  if (kind != Kind::kObject) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text, size_t max_values) {
  return Parser(text, max_values).Document();
}

std::optional<std::string> JsonBytes(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::kString) return value.text;
  if (value.kind != JsonValue::Kind::kObject || value.keys.size() != 1) return std::nullopt;
  const JsonValue* encoded = value.Find("base64");
  if (encoded == nullptr || encoded->kind != JsonValue::Kind::kString) return std::nullopt;
  return DecodeBase64(encoded->text);
}

std::optional<uint64_t> JsonUnsigned(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::kNumber || value.text.empty() || value.text.size() > 20) return std::nullopt;
  uint64_t n = 0;
  for (const char c : value.text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so n cannot wrap: at n = 1844674407370955161 a digit of 5 gives
    // the largest value and 6 is refused.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

}  // namespace text
