// The report run: gathers the execution context once and delivers the report to every sink
// the settings switch on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.h"
#include "config/settings_place.h"
#include "report/report_bytes.h"
#include "report/report_sources.h"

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
  /// Every byte held, unchanged while their keeper is held; none when they can't be had.
  virtual ReportBytes Share() = 0;
  /// Copies bytes [from, from + n) into into; false when they can't be had. Reads a store
  /// back in windows of the reader's size, where Share might need all of it mapped at once.
  virtual bool ReadAt(size_t from, size_t n, char* into) {
    const ReportBytes all = Share();
    if (!all || from > all.bytes.size() || n > all.bytes.size() - from) return false;
    all.bytes.copy(into, n, from);
    return true;
  }
};

/// Where the run delivers. Any member may be empty: that sink is simply not there.
/// ProcessSinks() gives the real files and standard output; the display fills in the rest.
struct ReportSinks {
  std::function<bool(const std::string& file_name, std::string_view text)> save_to_file;
  std::function<void(std::string_view report)> write_stdout;
  // Replaces the whole view. The view may keep the bytes of a report of any size by their
  // keeper instead of copying them.
  std::function<void(ReportBytes report)> show_text;
  // The report's head while standard input is still being read (replaced by show_text).
  std::function<void(ReportBytes head)> show_head;
  // A line beside the report, not in it: how far standard input has come, after each piece
  // ("" once it ended).
  std::function<void(std::string line)> show_progress;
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
/// place names the settings file read (empty: none) and the output folder (empty: the
/// prefix's), for the launch insight to tell.
void RunReport(const TConfig& config, const std::string& output_prefix, const Launch& launch, ReportSources& sources,
               const ReportSinks& sinks, const SettingsPlace& place = {});
