// What a report is made of: the launch as captured at start, and the sources the run reads
// while it goes (standard input and what the launch insight asks for).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/launch_record.h"

/// Receives standard input's line text piece by piece, in order.
using TextAppend = std::function<void(std::string_view text)>;

/// The launch as captured at program start, before anything else ran; handed down as it is.
struct Launch {
  std::string command_line;         // the raw command line
  std::vector<std::string> params;  // [0] the executable's full path, then the parameters
  std::string environment_text;     // every entry as received, each followed by CR LF
  std::vector<size_t> environment_value_breaks;  // offsets of the LFs inside entries, in order
  /// Makes the line that repeats this launch from a terminal (Copy as command), when asked:
  /// the making may look at files. None: there is no such line.
  std::function<std::string()> command_for_shell;
};

/// What the run reads while it goes, besides the launch: standard input, and what the launch
/// insight asks for (only when a switch turns it on). ProcessSources() gives the real ones;
/// tests hand fakes and watch the order of reads and writes. What a fake leaves out reads as
/// nothing.
class ReportSources {
 public:
  virtual ~ReportSources() = default;
  /// Bytes standard input is expected to hold: a hint, 0 when unknown.
  virtual size_t ExpectedStdInSize() { return 0; }
  /// Hands the line text to append; false on a read error or with no standard input (the run
  /// then drops what was handed).
  virtual bool ReadStdIn(const TextAppend& append) = 0;
  /// ReadStdIn, handing also the bytes as received to received; where a source has only the
  /// line text, that is what it received.
  virtual bool ReadStdInAsReceived(const TextAppend& append, const TextAppend& received) {
    return ReadStdIn([&](std::string_view text) {
      append(text);
      received(text);
    });
  }
  /// The context lines ("Name: value") of what the launcher set up.
  virtual std::vector<std::string> ContextLines() { return {}; }
  /// The lines about the desktop entry the launcher named, shown in the Context section alone
  /// (no record keeps them).
  virtual std::vector<std::string> DesktopEntryLines() { return {}; }
  /// The environment entries as received, in order.
  virtual std::vector<std::string> EnvironmentEntries() { return {}; }
  /// The names of the launch records (*_RUN.json) in folder.
  virtual std::vector<std::string> RecordNames(const std::string& folder) {
    (void)folder;
    return {};
  }
  /// A file's bytes; nullopt when it can't be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  /// When the record at path was written (ns since 1970 UTC): the time it names, else the
  /// file's own; nullopt when nothing is there. Where nothing tells, every record is as old
  /// as any other and the newest name comes first.
  virtual std::optional<int64_t> RecordTime(const std::string& path) {
    (void)path;
    return int64_t{0};
  }
  /// The time now (ns since 1970 UTC), written into this launch's record; none where unknown.
  virtual std::optional<int64_t> UtcNow() { return std::nullopt; }
  /// The parent's program and the terminal this launch came from, for its record; none where
  /// unknown.
  virtual std::optional<text::LaunchOrigin> Origin() { return std::nullopt; }
  /// Why no new file can be made in folder, in the system's words; nullopt when one can.
  virtual std::optional<std::string> NewFileRefusal(const std::string& folder) {
    (void)folder;
    return std::nullopt;
  }
};
