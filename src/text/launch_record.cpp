/*
 * Writes a launch record as JSON text, reads such text back, and digests standard input into the
 * summary a record holds. The writer puts format, version and time first, so that
 * RecordTimeAtStart finds the time without parsing the rest, while ReadLaunchRecord parses it all
 * and refuses a record that lacks a required field. StdInDigest takes input in pieces on two paths
 * that share one summary: Feed counts and hashes lines, Received counts bytes, hashes the whole
 * and notes the kinds of line end. Finish closes both and moves the summary out, so it comes last
 * and once.
 */
#include "text/launch_record.h"

#include "text/json.h"
#include "text/sha256.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {
namespace {

constexpr std::string_view kFormat = "tarvel-launch-record";
constexpr uint64_t kVersion = 1;
constexpr std::string_view kNewLine = "\r\n";
// Must match byte for byte what WriteLaunchRecord puts before the time, with kFormat and kVersion
// spelled out. If the two part, RecordTimeAtStart finds no time in any new record.
constexpr std::string_view kTimeStart = "{\r\n\"format\":\"tarvel-launch-record\",\"version\":1,\r\n\"written_utc\":\"";
constexpr size_t kUtcTimeSize = 30;  // "yyyy-mm-ddThh:mm:ss.nnnnnnnnnZ"
constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that a leap day is the last day of its year. 1970-01-01 becomes
  // year 1969 with era 4, year 369 of the era and day 306, which is day 135080 of the era; 4 *
  // 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  // The same steps backwards: day 0 becomes 719468, era 4 and day 135080 of it, then year 369, day
  // 306 and month 10 counted from March, which is January 1st; January and February add the year
  // back, giving 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

// Writes exactly width digits with zeros in front, so 7 in width 2 gives 07. Digits beyond width
// are dropped, so callers must pass a value that fits.
void AppendDigits(std::string& out, int64_t value, int width) {
  std::string digits(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) digits[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
  out += digits;
}

// Starts with the comma that ends the field before it, so it can't be the first field of an
// object. An empty list is written as [].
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

// One item that isn't bytes refuses the whole list, so a reader never gets a list with entries
// silently missing.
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

// Always 16 digits, 255 giving 00000000000000ff: the hashes are written with nothing between them,
// and the reader cuts them apart by this length alone.
std::string Hex16(uint64_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kHex[v & 15];
  return out;
}

// Leaves the length to the caller: 16 digits fill the 64 bits exactly, while more would push the
// first ones out. Upper case is refused, as Hex16 never writes it.
std::optional<uint64_t> ParseHex16(std::string_view text) {
  uint64_t v = 0;
  for (const char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

// The kinds of line end in bytes (after_cr: the byte before them was a CR); a CR at their end
// is left to the bytes after it. Where the processor has SSE2, 16 bytes at a time, each block
// compared with the block one byte before it.
struct LineEnds {
  bool lf = false, cr_lf = false, cr = false;
};

LineEnds LineEndsIn(std::string_view bytes, bool after_cr) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  LineEnds ends;
  // Judges each byte by the one before it. In "a CR CR LF" the second CR shows the first to be a
  // lone one, and the LF then makes a CR LF with the second.
  auto byte = [&](size_t i) {
    const bool is_lf = p[i] == '\n';
    ends.lf = ends.lf || (is_lf && !after_cr);
    ends.cr_lf = ends.cr_lf || (is_lf && after_cr);
    ends.cr = ends.cr || (after_cr && !is_lf);
    after_cr = p[i] == '\r';
  };
  size_t i = 0;
#ifdef __SSE2__
  if (n > 16) {
    // The first byte goes alone, because a block also loads from one byte before its start, which
    // for the first byte would lie outside the data.
    byte(i++);
    const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r');
    __m128i lf = _mm_setzero_si128(), cr_lf = lf, cr = lf;
    for (; i + 16 <= n; i += 16) {
      const __m128i at_lf = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lfs);
      const __m128i at_cr = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1)), crs);
      // _mm_andnot_si128 inverts its first operand: this keeps the LFs with no CR before them, and
      // the line for cr below keeps the places after a CR that hold no LF.
      lf = _mm_or_si128(lf, _mm_andnot_si128(at_cr, at_lf));
      cr_lf = _mm_or_si128(cr_lf, _mm_and_si128(at_cr, at_lf));
      cr = _mm_or_si128(cr, _mm_andnot_si128(at_lf, at_cr));
    }
    ends = {ends.lf || _mm_movemask_epi8(lf) != 0, ends.cr_lf || _mm_movemask_epi8(cr_lf) != 0,
            ends.cr || _mm_movemask_epi8(cr) != 0};
    // The tail's first byte needs the last byte of the blocks. With more than 16 bytes at least
    // one block has run, so i - 1 is within the data.
    after_cr = p[i - 1] == '\r';
  }
#endif
  for (; i < n; ++i) byte(i);
  return ends;
}

// How many CR LF pairs text holds, after_cr when the byte before it was a CR.
uint64_t CrLfCount(std::string_view text, bool after_cr) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  uint64_t count = 0;
  size_t i = 0;
#ifdef __SSE2__
  if (n > 16) {
    // Only the first byte can pair with a CR from outside text, so after_cr is used here and the
    // blocks look back within text from then on.
    count += p[0] == '\n' && after_cr;
    i = 1;
    const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r');
    while (i + 16 <= n) {
      // Each byte of sums counts up to 255 pairs before they are added up.
      __m128i sums = _mm_setzero_si128();
      for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
        const __m128i at_lf = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lfs);
        const __m128i at_cr = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1)), crs);
        // A match is 0xff, which is -1, so subtracting it adds one to that byte's count. After 255
        // rounds a byte may be full, and one more would wrap it to 0.
        sums = _mm_sub_epi8(sums, _mm_and_si128(at_lf, at_cr));
      }
      // Adds up each half of the 16 counts, at most 8 * 255 = 2040, so the low 32 bits of each
      // half hold its whole sum.
      const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
      count += static_cast<uint64_t>(_mm_cvtsi128_si32(total)) +
               static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
    }
    after_cr = p[i - 1] == '\r';
  }
#endif
  for (; i < n; ++i) {
    count += p[i] == '\n' && after_cr;
    after_cr = p[i] == '\r';
  }
  return count;
}

}  // namespace

std::string FormatUtcTime(int64_t ns) {
  int64_t seconds = ns / kNsPerSecond;
  int64_t fraction = ns % kNsPerSecond;
  // Division rounds toward zero, so times before 1970 are brought down to the second and the day
  // below: -1 ns becomes second -1 with fraction 999999999, and prints as
  // 1969-12-31T23:59:59.999999999Z.
  if (fraction < 0) {
    fraction += kNsPerSecond;
    --seconds;
  }
  int64_t days = seconds / kSecondsPerDay;
  int64_t in_day = seconds % kSecondsPerDay;
  if (in_day < 0) {
    in_day += kSecondsPerDay;
    --days;
  }
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  std::string out;
  // 64 bits of nanoseconds reach only from 1677 to 2262, so four digits hold any year.
  AppendDigits(out, y, 4);
  out += '-';
  AppendDigits(out, m, 2);
  out += '-';
  AppendDigits(out, d, 2);
  out += 'T';
  AppendDigits(out, in_day / 3600, 2);
  out += ':';
  AppendDigits(out, in_day / 60 % 60, 2);
  out += ':';
  AppendDigits(out, in_day % 60, 2);
  out += '.';
  AppendDigits(out, fraction, 9);
  out += 'Z';
  return out;
}

std::optional<int64_t> ParseUtcTime(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddddddddZ";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A d in the shape takes any digit, and every other character must stand as it is. The fixed
    // places used by number below rely on this check, which also keeps signs and blanks out.
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [text](size_t at, size_t count) {
    int64_t v = 0;
    for (size_t i = at; i < at + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int64_t month = number(5, 2), day = number(8, 2), hour = number(11, 2), minute = number(14, 2),
                second = number(17, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const int64_t seconds = DaysFromCivil(number(0, 4), month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return seconds * kNsPerSecond + number(20, 9);
}

std::optional<int64_t> RecordTimeAtStart(std::string_view start) {
  // The byte after the time must be there as well, since the closing quote is looked at next. A
  // record written without a time doesn't match either and gives nullopt.
  if (!start.starts_with(kTimeStart) || start.size() < kTimeStart.size() + kUtcTimeSize + 1) return std::nullopt;
  if (start[kTimeStart.size() + kUtcTimeSize] != '"') return std::nullopt;
  return ParseUtcTime(start.substr(kTimeStart.size(), kUtcTimeSize));
}

StdInSummary SummarizeStdIn(std::string_view line_text) {
  StdInDigest digest;
  digest.Feed(line_text);
  digest.Received(line_text);
  return digest.Finish();
}

void StdInDigest::EndLine() {
  // Past the limit a line is still counted but leaves no hash, so lines may be greater than the
  // number of hashes.
  if (summary_.line_hashes.size() < StdInSummary::kMaxLineHashes) summary_.line_hashes.push_back(line_hash_);
  ++summary_.lines;
  line_hash_ = kFnvStart;
  in_line_ = false;
}

void StdInDigest::Received(std::string_view bytes) {
  summary_.bytes += bytes.size();
  sha_.Update(bytes);
  if (bytes.empty()) return;
  // Once every kind has been seen only the last byte matters.
  if (!(lf_ && cr_lf_ && cr_)) {
    // last_ carries the byte before this piece, so a CR LF split between two calls counts as one
    // CR LF and not as a CR and an LF.
    const LineEnds ends = LineEndsIn(bytes, last_ == '\r');
    lf_ = lf_ || ends.lf;
    cr_lf_ = cr_lf_ || ends.cr_lf;
    cr_ = cr_ || ends.cr;
  }
  last_ = bytes.back();
}

void StdInDigest::Feed(std::string_view line_text) {
  // Once the hashes are full the lines only need counting, which CountLines does without going
  // through hash and state for each byte.
  if (summary_.line_hashes.size() == StdInSummary::kMaxLineHashes) {
    CountLines(line_text);
    return;
  }
  auto add = [this](unsigned char c) {
    // One step of 64-bit FNV-1a, the exclusive or before the multiplication. Finish repeats it for
    // a last CR, and the two must stay alike for equal lines to hash equally.
    line_hash_ ^= c;
    line_hash_ *= 0x100000001b3u;
    in_line_ = true;
  };
  for (size_t i = 0; i < line_text.size(); ++i) {
    const auto c = static_cast<unsigned char>(line_text[i]);
    // Only CR LF ends a line, so a CR waits for the next byte, which may come in a later call.
    // Before an LF it belongs to the line end and isn't hashed; before anything else it's part of
    // the line.
    if (pending_cr_) {
      pending_cr_ = false;
      if (c == '\n') {
        EndLine();
        // The limit may be reached in the middle of a piece. A line has just ended, so no CR is
        // pending, and the rest can be handed over for counting.
        if (summary_.line_hashes.size() == StdInSummary::kMaxLineHashes) {
          CountLines(line_text.substr(i + 1));
          return;
        }
        continue;
      }
      add('\r');
    }
    if (c == '\r') {
      pending_cr_ = true;
      // Set for the CR already, so that a piece ending in one leaves a line open for Finish to
      // close.
      in_line_ = true;
    } else {
      add(c);
    }
  }
}

void StdInDigest::CountLines(std::string_view line_text) {
  if (line_text.empty()) return;
  const bool after_cr = pending_cr_;
  summary_.lines += CrLfCount(line_text, after_cr);
  const size_t n = line_text.size();
  // A piece of one byte has its CR, if any, in the call before: "\n" alone ends a line only when
  // that call ended in a CR.
  const bool ends_line = line_text[n - 1] == '\n' && (n >= 2 ? line_text[n - 2] == '\r' : after_cr);
  pending_cr_ = line_text[n - 1] == '\r';
  in_line_ = !ends_line;
}

StdInSummary StdInDigest::Finish() {
  // No byte follows any more, so a CR still held back is part of the last line and enters its
  // hash.
  if (pending_cr_) {
    line_hash_ ^= '\r';
    line_hash_ *= 0x100000001b3u;
    pending_cr_ = false;
  }
  // Text after the last CR LF counts as a line, while text ending in CR LF adds none: "a CR LF b"
  // has two lines and "a CR LF" has one.
  if (in_line_) EndLine();
  // LineEndsIn leaves a CR at the end to the bytes after it; as none came, it's a lone CR.
  if (last_ == '\r') cr_ = true;
  if (summary_.bytes > 0) {
    const int kinds = lf_ + cr_lf_ + cr_;
    summary_.line_ends = kinds == 0 ? "none" : kinds > 1 ? "mixed" : lf_ ? "LF" : cr_lf_ ? "CR LF" : "CR";
    // For example, "a LF b CR LF c" has two kinds and no line end last, which gives "mixed, none
    // at the end". Empty input leaves line_ends empty.
    if (kinds > 0 && last_ != '\n' && last_ != '\r') summary_.line_ends += ", none at the end";
  }
  summary_.sha256 = sha_.HexDigest();
  return std::move(summary_);
}

std::string WriteLaunchRecord(const LaunchRecord& record) {
  std::string out = "{";
  out += kNewLine;
  out += "\"format\":";
  AppendJsonString(out, kFormat);
  out += ",\"version\":" + std::to_string(kVersion) + ',';
  out += kNewLine;
  // Comes right after the version, where kTimeStart expects it; a field put between them would
  // hide the time from RecordTimeAtStart.
  if (record.written_utc) {
    out += "\"written_utc\":";
    AppendJsonString(out, FormatUtcTime(*record.written_utc));
    out += ',';
    out += kNewLine;
  }
  out += "\"stamp\":";
  AppendJsonBytes(out, record.stamp);
  out += ',';
  out += kNewLine;
  out += "\"command_line\":";
  AppendJsonBytes(out, record.command_line);
  if (record.origin) {
    out += ',';
    out += kNewLine;
    out += "\"origin\":{\"parent\":";
    AppendJsonBytes(out, record.origin->parent_program);
    out += ",\"terminal\":";
    AppendJsonBytes(out, record.origin->terminal);
    out += '}';
  }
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
  out += '"';
  // Left out when empty, which the reader takes as empty again.
  if (!in.line_ends.empty()) {
    out += ",\"line_ends\":";
    AppendJsonString(out, in.line_ends);
  }
  out += '}';
  out += kNewLine;
  out += '}';
  out += kNewLine;
  return out;
}

std::optional<LaunchRecord> ReadLaunchRecord(std::string_view json) {
  // Bounded: every value parsed costs far more than its text, and a record holds one per
  // parameter, variable and context line.
  const std::optional<JsonValue> root = ParseJson(json, kMaxRecordValues);
  if (!root || root->kind != JsonValue::Kind::kObject) return std::nullopt;
  const JsonValue* format = root->Find("format");
  if (format == nullptr || format->kind != JsonValue::Kind::kString || format->text != kFormat) return std::nullopt;
  // A missing or unreadable version gives nullopt, which is unequal to any number and so is
  // refused here as well.
  if (ReadUnsigned(*root, "version") != kVersion) return std::nullopt;

  LaunchRecord record;
  // The time may be missing, but one that is present must be valid: a bad one refuses the record
  // instead of passing for none.
  if (const JsonValue* written = root->Find("written_utc")) {
    if (written->kind != JsonValue::Kind::kString) return std::nullopt;
    record.written_utc = ParseUtcTime(written->text);
    if (!record.written_utc) return std::nullopt;
  }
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
  if (const JsonValue* origin = root->Find("origin")) {
    if (origin->kind != JsonValue::Kind::kObject) return std::nullopt;
    auto parent = ReadBytes(*origin, "parent");
    auto terminal = ReadBytes(*origin, "terminal");
    if (!parent || !terminal) return std::nullopt;
    record.origin = LaunchOrigin{.parent_program = std::move(*parent), .terminal = std::move(*terminal)};
  }

  auto lines = ReadUnsigned(*in, "lines");
  auto bytes = ReadUnsigned(*in, "bytes");
  const JsonValue* sha = in->Find("sha256");
  const JsonValue* hashes = in->Find("line_hashes");
  // Whole groups of 16 digits only, so that each substr below gets a full hash, and no more of
  // them than StdInDigest would ever keep.
  if (!lines || !bytes || sha == nullptr || sha->kind != JsonValue::Kind::kString || hashes == nullptr ||
      hashes->kind != JsonValue::Kind::kString || hashes->text.size() % 16 != 0 ||
      hashes->text.size() / 16 > StdInSummary::kMaxLineHashes) {
    return std::nullopt;
  }
  record.stdin_summary.lines = *lines;
  record.stdin_summary.bytes = *bytes;
  record.stdin_summary.sha256 = sha->text;
  if (const JsonValue* ends = in->Find("line_ends")) {
    if (ends->kind != JsonValue::Kind::kString) return std::nullopt;
    record.stdin_summary.line_ends = ends->text;
  }
  for (size_t i = 0; i < hashes->text.size(); i += 16) {
    auto hash = ParseHex16(std::string_view(hashes->text).substr(i, 16));
    if (!hash) return std::nullopt;
    record.stdin_summary.line_hashes.push_back(*hash);
  }
  return record;
}

}  // namespace text
