// Where the report leaves the program besides the window: files and standard output.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "report/output_file_names.h"
#include "report/report_run.h"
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

/// A side file for the run, written beside file_name and put in place by Commit.
std::unique_ptr<ReportStore> OpenReportFile(const std::string& file_name);

/// A store for the report where no file keeps it: memory up to threshold bytes, beyond it an
/// unnamed file in the temporary folder (or in folder, when given).
std::unique_ptr<ReportStore> OpenSpillStore(size_t threshold, const std::string& folder = {});

/// store, with its deliveries (Commit, CopyToStdOut) made through guard, which runs the one
/// it is given or refuses it (returning false).
std::unique_ptr<ReportStore> GuardedStore(std::unique_ptr<ReportStore> store,
                                          std::function<bool(const std::function<bool()>& delivery)> guard);

/// SaveStringToFile, WriteStdOutText and the stores above, for the report run; the display
/// services are left for the window or the headless path to fill in.
ReportSinks ProcessSinks(size_t spill_threshold = kSpillThreshold);
