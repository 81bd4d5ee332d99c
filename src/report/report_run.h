// The report run: gathers the execution context once and delivers the report to every sink
// the settings switch on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "config/config.h"
#include "report/launch_insight.h"

/// Receives standard input's line text piece by piece, in order.
using TextAppend = std::function<void(std::string_view text)>;

/// Where the run reads the execution context. Passed in, so that tests can hand it fakes and
/// watch the order of reads and writes; ProcessSources() gives the real ones.
struct ReportSources {
  std::function<std::string()> command_line;                  // the raw command line
  std::function<int()> param_count;                           // N
  std::function<std::string(int i)> param_str;                // parameter 0 to N
  std::function<std::string()> environment_text;
  std::function<size_t()> expected_stdin_size;                // a hint, 0 when unknown
  // Hands the line text to append; false on a read error or with no standard input (the
  // run then drops what was handed).
  std::function<bool(const TextAppend& append)> read_stdin_text;
  // What the launch insight reads, asked for only when config.Insight switches it on.
  std::function<LaunchInsightSources()> launch_insight;
};

/// Bytes the run holds while standard input is read, for delivery once it has ended: a side
/// file being written beside its name, or the report kept where no file keeps it.
class ReportStore {
 public:
  virtual ~ReportStore() = default;
  /// Appends bytes; false once anything failed (what was stored before stays readable).
  virtual bool Append(std::string_view bytes) = 0;
  /// Drops the bytes after the first size.
  virtual void Truncate(size_t size) = 0;
  virtual size_t Size() const = 0;
  /// Writes bytes [from, from + n) to standard output.
  virtual void CopyToStdOut(size_t from, size_t n) = 0;
  /// A side file: puts it in place under its name; false when that can't be done.
  virtual bool Commit() = 0;
  /// Every byte held, unchanged while keeper is held; an empty keeper when they can't be had.
  virtual std::pair<std::shared_ptr<const void>, std::string_view> Share() = 0;
};

/// Where the run delivers. Any member may be empty: that sink is simply not there.
/// ProcessSinks() gives the real files and standard output; the display fills in the rest.
struct ReportSinks {
  std::function<bool(const std::string& file_name, std::string_view text)> save_to_file;
  std::function<void(std::string_view report)> write_stdout;
  // Replaces the whole view. report stays valid and unchanged while keeper is held, so a
  // view may keep the bytes of a report of any size instead of copying them.
  std::function<void(std::shared_ptr<const void> keeper, std::string_view report)> show_text;
  std::function<void(bool busy)> set_busy;                  // hourglass on and off
  std::function<void()> terminate;                          // end without closing the window
  // A side file written while standard input is read and put in place by Commit; without
  // it, side files are saved whole by save_to_file.
  std::function<std::unique_ptr<ReportStore>(const std::string& file_name)> open_file;
  // Holds the report where no file does (memory, then a temporary file); without it, the run
  // holds it in memory.
  std::function<std::unique_ptr<ReportStore>()> open_spill;
};

/// Assembles the report in its fixed order and hands it to the sinks as config says. Each side
/// file is written before the next source is read; the view gets the report before the log
/// file, standard output last. Ends by asking to terminate when config.AutoExit is set.
void RunReport(const TConfig& config, const std::string& output_prefix, const ReportSources& sources,
               const ReportSinks& sinks);
