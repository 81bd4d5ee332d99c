// Where the report leaves the program besides the window: files and standard output.
#pragma once

#include <string>
#include <string_view>

#include "report/output_file_names.h"
#include "report/report_run.h"

/// folder (the executable directory unless given) followed by this run's time stamp; every
/// output file name is this prefix followed by one of the suffixes of output_file_names.h.
/// The stamp is the clock's millisecond or, when another living run has claimed that one for
/// the same folder or a file already has one of its names, the next free one; it stays this
/// run's until the process ends. Empty, and no side files, when folder is empty (a program
/// without a folder of its own) or no stamp is free within a second of the clock.
std::string ComputeOutputPrefix(const std::string& folder);
std::string ComputeOutputPrefix();

/// Puts a file holding exactly text under file_name, replacing whatever had that name. False
/// when it can't be created or not all of text was stored; callers may ignore it.
bool SaveStringToFile(const std::string& file_name, std::string_view text);

/// Writes text to standard output unchanged and completely; failures end the write silently.
void WriteStdOutText(std::string_view text);

/// SaveStringToFile and WriteStdOutText, for the report run; the display services are left
/// for the window or the headless path to fill in.
ReportSinks ProcessSinks();
