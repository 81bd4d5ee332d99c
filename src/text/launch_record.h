// One launch as a record: written as JSON beside the reports, read back to compare launches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/sha256.h"

namespace text {

/// Standard input of a launch, summed up: enough to tell whether it was the same and, for
/// its first lines, where it began to differ.
struct StdInSummary {
  uint64_t lines = 0;
  uint64_t bytes = 0;                  // as received
  std::string sha256;                  // of the bytes as received, 64 hexadecimal digits
  std::vector<uint64_t> line_hashes;   // FNV-1a of each of the first kMaxLineHashes lines
  // The line ends received: "LF", "CR LF", "CR", "mixed" or "none", with ", none at the end"
  // when the last line has none; empty for no input, and in older records, whose count and
  // hash are of the line text.
  std::string line_ends;

  static constexpr size_t kMaxLineHashes = 10000;
  bool operator==(const StdInSummary&) const = default;
};

/// Sums up standard input received as line_text (lines each ending CR LF).
StdInSummary SummarizeStdIn(std::string_view line_text);

/// The summary made piece by piece while the input streams, so that no input of any size
/// has to be held whole: Feed the line text and Received the bytes as they came, each in
/// order, then Finish once.
class StdInDigest {
 public:
  void Feed(std::string_view line_text);
  void Received(std::string_view bytes);
  StdInSummary Finish();

 private:
  void EndLine();
  // Past the lines whose hashes are kept, lines are only counted.
  void CountLines(std::string_view line_text);
  StdInSummary summary_;
  Sha256 sha_;
  uint64_t line_hash_ = kFnvStart;
  bool in_line_ = false;     // bytes of an unended line were fed
  bool pending_cr_ = false;  // the last piece ended with a CR not yet known to end the line
  // The kinds of line end received so far, and the last byte received.
  bool lf_ = false, cr_lf_ = false, cr_ = false;
  char last_ = 0;

  static constexpr uint64_t kFnvStart = 0xcbf29ce484222325u;
};

/// Where a launch came from, to tell records apart at a glance.
struct LaunchOrigin {
  std::string parent_program;  // the parent's program as a path; empty when unknown
  std::string terminal;        // the controlling terminal (a console on Windows); empty: none
  bool operator==(const LaunchOrigin&) const = default;
};

struct LaunchRecord {
  std::optional<int64_t> written_utc;    // ns since 1970-01-01 00:00 UTC; absent in older records
  std::optional<LaunchOrigin> origin;    // absent in older records
  std::string stamp;
  std::string command_line;
  std::vector<std::string> params;       // 0 is the executable
  std::vector<std::string> environment;  // entries as received, in order
  std::vector<std::string> context;      // "Name: value" lines
  StdInSummary stdin_summary;
  bool operator==(const LaunchRecord&) const = default;
};

/// record as JSON text, lines ending CR LF; byte strings that are not valid UTF-8 are kept
/// as base64 objects, so the text is valid JSON for any bytes.
std::string WriteLaunchRecord(const LaunchRecord& record);

/// ns as "yyyy-mm-ddThh:mm:ss.nnnnnnnnnZ" (UTC), and back; nullopt for any other text.
std::string FormatUtcTime(int64_t ns);
std::optional<int64_t> ParseUtcTime(std::string_view text);

/// How many bytes from the start of a record hold its time, when it has one.
inline constexpr size_t kRecordTimeBytes = 128;

/// The time a record written by WriteLaunchRecord names in its first kRecordTimeBytes bytes
/// (start), so that records can be ordered without reading each whole; nullopt when start
/// is not such a record's start or the record has no time.
std::optional<int64_t> RecordTimeAtStart(std::string_view start);

/// The most JSON values a record is read with: parameters, variables and context lines
/// together, and a few more.
inline constexpr size_t kMaxRecordValues = size_t{1} << 18;

/// The record that WriteLaunchRecord wrote; nullopt for text that is not JSON or not such a
/// record (another program's file, a newer format, a cut file, more than kMaxRecordValues
/// values).
std::optional<LaunchRecord> ReadLaunchRecord(std::string_view json);

}  // namespace text
