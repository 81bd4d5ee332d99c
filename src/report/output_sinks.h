// Where the report leaves the program besides the window: files and standard output.
#pragma once

#include <string>
#include <string_view>

#include "report/output_file_names.h"
#include "report/report_run.h"

/// folder (the executable directory unless given) followed by the time stamp of now; every
/// output file name is this prefix followed by one of the suffixes of output_file_names.h.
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
