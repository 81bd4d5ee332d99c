// JSON for our own records: writing byte strings without loss, and a small strict reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

/// Appends bytes to out as one JSON value: a string when bytes are valid UTF-8, otherwise an
/// object {"base64": "..."} holding them, so that every byte string comes back exactly.
void AppendJsonBytes(std::string& out, std::string_view bytes);

/// Appends text, which must be valid UTF-8 (names, digits), as a JSON string.
void AppendJsonString(std::string& out, std::string_view text);

/// One parsed JSON value. Numbers keep their text; object members keep their order, their
/// names in keys and their values at the same places in items.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's bytes, or a number's spelling
  std::vector<JsonValue> items;     // an array's values, or an object's
  std::vector<std::string> keys;    // an object's member names

  /// The first member named key of an object; nullptr when absent or not an object.
  const JsonValue* Find(std::string_view key) const;
};

/// Parses text as exactly one JSON value (RFC 8259: strings valid UTF-8, no lone surrogates,
/// nothing but white space around it, nesting at most 64 deep, at most max_values values in
/// all, each costing far more memory than its text); nullopt for anything else.
std::optional<JsonValue> ParseJson(std::string_view text, size_t max_values = SIZE_MAX);

/// The byte string a value written by AppendJsonBytes stands for; nullopt for any other value.
std::optional<std::string> JsonBytes(const JsonValue& value);

/// A number value that is a non-negative integer fitting 64 bits; nullopt otherwise.
std::optional<uint64_t> JsonUnsigned(const JsonValue& value);

}  // namespace text
