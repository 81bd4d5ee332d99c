#include "text/launch_record.h"

#include "text/json.h"
#include "text/sha256.h"

namespace text {
namespace {

constexpr std::string_view kFormat = "tarvel-launch-record";
constexpr uint64_t kVersion = 1;
constexpr std::string_view kNewLine = "\r\n";

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

void AppendList(std::string& out, std::string_view name, const std::vector<std::string>& items) {
  out += ',';
  out += kNewLine;
  AppendJsonString(out, name);
  out += ":[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += kNewLine;
    out += "  ";
    AppendJsonBytes(out, items[i]);
  }
  out += ']';
}

std::optional<std::vector<std::string>> ReadList(const JsonValue& record, std::string_view name) {
  const JsonValue* list = record.Find(name);
  if (list == nullptr || list->kind != JsonValue::Kind::kArray) return std::nullopt;
  std::vector<std::string> items;
  for (const JsonValue& item : list->items) {
    std::optional<std::string> bytes = JsonBytes(item);
    if (!bytes) return std::nullopt;
    items.push_back(std::move(*bytes));
  }
  return items;
}

std::optional<std::string> ReadBytes(const JsonValue& record, std::string_view name) {
  const JsonValue* value = record.Find(name);
  return value == nullptr ? std::nullopt : JsonBytes(*value);
}

std::optional<uint64_t> ReadUnsigned(const JsonValue& record, std::string_view name) {
  const JsonValue* value = record.Find(name);
  return value == nullptr ? std::nullopt : JsonUnsigned(*value);
}

std::string Hex16(uint64_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kHex[v & 15];
  return out;
}

std::optional<uint64_t> ParseHex16(std::string_view text) {
  uint64_t v = 0;
  for (const char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

}  // namespace

StdInSummary SummarizeStdIn(std::string_view line_text) {
  StdInSummary summary;
  summary.bytes = line_text.size();
  summary.sha256 = Sha256Hex(line_text);
  size_t begin = 0;
  while (begin < line_text.size()) {
    size_t end = line_text.find("\r\n", begin);
    const size_t next = end == std::string_view::npos ? line_text.size() : end + 2;
    if (end == std::string_view::npos) end = line_text.size();
    if (summary.line_hashes.size() < StdInSummary::kMaxLineHashes) {
      summary.line_hashes.push_back(Fnv1a(line_text.substr(begin, end - begin)));
    }
    ++summary.lines;
    begin = next;
  }
  return summary;
}

std::string WriteLaunchRecord(const LaunchRecord& record) {
  std::string out = "{";
  out += kNewLine;
  out += "\"format\":";
  AppendJsonString(out, kFormat);
  out += ",\"version\":" + std::to_string(kVersion) + ',';
  out += kNewLine;
  out += "\"stamp\":";
  AppendJsonBytes(out, record.stamp);
  out += ',';
  out += kNewLine;
  out += "\"command_line\":";
  AppendJsonBytes(out, record.command_line);
  AppendList(out, "params", record.params);
  AppendList(out, "environment", record.environment);
  AppendList(out, "context", record.context);
  out += ',';
  out += kNewLine;
  const StdInSummary& in = record.stdin_summary;
  out += "\"stdin\":{\"lines\":" + std::to_string(in.lines) + ",\"bytes\":" + std::to_string(in.bytes) +
         ",\"sha256\":";
  AppendJsonString(out, in.sha256);
  out += ",\"line_hashes\":\"";
  for (const uint64_t hash : in.line_hashes) out += Hex16(hash);
  out += "\"}";
  out += kNewLine;
  out += '}';
  out += kNewLine;
  return out;
}

std::optional<LaunchRecord> ReadLaunchRecord(std::string_view json) {
  const std::optional<JsonValue> root = ParseJson(json);
  if (!root || root->kind != JsonValue::Kind::kObject) return std::nullopt;
  const JsonValue* format = root->Find("format");
  if (format == nullptr || format->kind != JsonValue::Kind::kString || format->text != kFormat) return std::nullopt;
  if (ReadUnsigned(*root, "version") != kVersion) return std::nullopt;

  LaunchRecord record;
  auto stamp = ReadBytes(*root, "stamp");
  auto command_line = ReadBytes(*root, "command_line");
  auto params = ReadList(*root, "params");
  auto environment = ReadList(*root, "environment");
  auto context = ReadList(*root, "context");
  const JsonValue* in = root->Find("stdin");
  if (!stamp || !command_line || !params || !environment || !context || in == nullptr) return std::nullopt;
  record.stamp = std::move(*stamp);
  record.command_line = std::move(*command_line);
  record.params = std::move(*params);
  record.environment = std::move(*environment);
  record.context = std::move(*context);

  auto lines = ReadUnsigned(*in, "lines");
  auto bytes = ReadUnsigned(*in, "bytes");
  const JsonValue* sha = in->Find("sha256");
  const JsonValue* hashes = in->Find("line_hashes");
  if (!lines || !bytes || sha == nullptr || sha->kind != JsonValue::Kind::kString || hashes == nullptr ||
      hashes->kind != JsonValue::Kind::kString || hashes->text.size() % 16 != 0 ||
      hashes->text.size() / 16 > StdInSummary::kMaxLineHashes) {
    return std::nullopt;
  }
  record.stdin_summary.lines = *lines;
  record.stdin_summary.bytes = *bytes;
  record.stdin_summary.sha256 = sha->text;
  for (size_t i = 0; i < hashes->text.size(); i += 16) {
    auto hash = ParseHex16(std::string_view(hashes->text).substr(i, 16));
    if (!hash) return std::nullopt;
    record.stdin_summary.line_hashes.push_back(*hash);
  }
  return record;
}

}  // namespace text
