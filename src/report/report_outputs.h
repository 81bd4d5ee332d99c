// Where the report run delivers: what is written (files and standard output) and what is shown
// (the window), one interface each.
#pragma once

#include <cstdint>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "report/report_bytes.h"

/// Bytes the run holds while standard input is read, for delivery once it has ended: a side
/// file being written beside its name, or the report kept where no file keeps it.
class ReportStore {
 public:
  virtual ~ReportStore() = default;
  /// Appends bytes; false once anything failed (what was stored before stays readable).
  virtual bool Append(std::string_view bytes) = 0;
  /// Drops the bytes after the first size. Sizes and offsets are 64-bit whatever the program's
  /// own: a 32-bit program's files hold more than 4 GiB.
  virtual void Truncate(uint64_t size) = 0;
  virtual uint64_t Size() const = 0;
  /// Writes bytes [from, from + n) to standard output.
  virtual void CopyToStdOut(uint64_t from, uint64_t n) = 0;
  /// A side file: puts it in place under its name; false when that can't be done.
  virtual bool Commit() = 0;
  /// Every byte held, unchanged while their keeper is held; none when they can't be had.
  virtual ReportBytes Share() = 0;
  /// Copies bytes [from, from + n) into into; false when they can't be had. Reads a store
  /// back in windows of the reader's size, where Share might need all of it mapped at once.
  virtual bool ReadAt(uint64_t from, size_t n, char* into) {
    const ReportBytes all = Share();
    if (!all || from > all.bytes.size() || n > all.bytes.size() - from) return false;
    all.bytes.copy(into, n, static_cast<size_t>(from));
    return true;
  }
};

/// What a spill store holds: the report, shared whole with the view and copied to standard
/// output; or the input read before the head was complete, read back once in windows.
enum class SpillUse { kReport, kReadBack };

/// What the run writes, on the run's own thread: the side files and standard output.
/// ProcessOutput (output_sinks.h) is the process's; tests hand fakes.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  /// Puts a file holding exactly text under file_name; false when not all of it was stored.
  virtual bool SaveToFile(const std::string& file_name, std::string_view text) = 0;
  /// Writes text to standard output unchanged; failures end the write silently.
  virtual void WriteStdOut(std::string_view text) = 0;
  /// A side file written while standard input is read and put in place by Commit; none: the
  /// file is saved whole by SaveToFile.
  virtual std::unique_ptr<ReportStore> OpenFile(const std::string& file_name) {
    (void)file_name;
    return nullptr;
  }
  /// Removes name from folder (with its trailing separator) when it is a regular file, never
  /// following a link; false when nothing was removed.
  virtual bool RemoveFile(const std::string& folder, const std::string& name) {
    (void)folder;
    (void)name;
    return false;
  }
  /// Adds text at the end of the regular file file_name in one write, making nothing; false
  /// when there is no such file or not all of text was stored.
  virtual bool AppendToFile(const std::string& file_name, std::string_view text) {
    (void)file_name;
    (void)text;
    return false;
  }
  /// Holds bytes where no file does, about expected of them (0: unknown); this one in memory,
  /// the process's beyond a size in a temporary file.
  virtual std::unique_ptr<ReportStore> OpenSpill(SpillUse use, uint64_t expected);
};

/// What the run shows: the window. Called on the run's thread; a window hands each call on to
/// its own. This one shows nothing, as a run without a window needs.
class ReportScreen {
 public:
  virtual ~ReportScreen() = default;
  /// The report's head while standard input is still being read (replaced by ShowReport).
  virtual void ShowHead(ReportBytes head) { (void)head; }
  /// A line beside the report, not in it: how far standard input has come, after each piece
  /// ("" once it ended).
  virtual void ShowProgress(std::string line) { (void)line; }
  /// Replaces the whole view. The view may keep the bytes of a report of any size by their
  /// keeper instead of copying them.
  virtual void ShowReport(ReportBytes report) { (void)report; }
  /// The hourglass on and off.
  virtual void SetBusy(bool busy) { (void)busy; }
  /// Ends without closing the window.
  virtual void Terminate() {}
};
