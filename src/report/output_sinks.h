// Where the report leaves the program besides the window: files and standard output.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "report/output_file_names.h"
#include "report/report_outputs.h"
#include "text/time_stamp.h"

/// folder (the executable directory unless given) followed by this run's time stamp; every
/// output file name is this prefix followed by one of the suffixes of output_file_names.h.
/// The stamp is the clock's millisecond or, when another living run has claimed that one for
/// the same folder or a file already has one of its names, the next free one; it stays this
/// run's until the process ends. Empty, and no side files, when folder is empty (a program
/// without a folder of its own) or no stamp is free within a second of the clock. A stamp
/// passed over holds nothing: only the one returned stays claimed.
std::string ComputeOutputPrefix(const std::string& folder);
/// The same from time instead of the clock.
std::string ComputeOutputPrefix(const std::string& folder, text::LocalTime time);

/// Puts a file holding exactly text under file_name, replacing whatever had that name. False
/// when it can't be created or not all of text was stored; callers may ignore it.
bool SaveStringToFile(const std::string& file_name, std::string_view text);

/// Writes text to standard output unchanged and completely; failures end the write silently.
void WriteStdOutText(std::string_view text);

/// Reports up to this size wait in memory where no file keeps them; larger ones in an
/// unnamed temporary file.
inline constexpr size_t kSpillThreshold = size_t{32} << 20;
/// Input read back once waits in memory only up to this size.
inline constexpr size_t kReadBackThreshold = size_t{2} << 20;

/// Lets the run's deliveries through one at a time until the program ends: then a delivery
/// under way completes and none begins after it.
class DeliveryGate {
 public:
  /// Runs delivery and returns what it does; false, without running it, once closed.
  bool Pass(const std::function<bool()>& delivery);
  /// Waits for a delivery under way; none passes after it.
  void Close();

 private:
  std::mutex mutex_;
  bool closed_ = false;
};

/// The process's files and standard output for the report run: SaveStringToFile,
/// WriteStdOutText, the side files written beside their names and put in place by Commit, and
/// the spill store (memory up to spill_threshold bytes, or kReadBackThreshold for input read
/// back, beyond it an unnamed file in the temporary folder; that file from the start when
/// more is expected); each delivery (a file saved or put in place, a write to standard
/// output) passes gate when one is given.
class ProcessOutput final : public ReportOutput {
 public:
  explicit ProcessOutput(size_t spill_threshold = kSpillThreshold, DeliveryGate* gate = nullptr)
      : spill_threshold_(spill_threshold), gate_(gate) {}
  bool SaveToFile(const std::string& file_name, std::string_view text) override;
  void WriteStdOut(std::string_view text) override;
  std::unique_ptr<ReportStore> OpenFile(const std::string& file_name) override;
  bool RemoveFile(const std::string& folder, const std::string& name) override;
  bool AppendToFile(const std::string& file_name, std::string_view text) override;
  std::unique_ptr<ReportStore> OpenSpill(SpillUse use, uint64_t expected) override;

 private:
  size_t spill_threshold_;
  DeliveryGate* gate_;
};
