// The execution context, under the names the report run uses, as captured at process start.
#pragma once

#include <string>

#include "report/report_run.h"

/// The command line as captured at start: on Windows the system's own, elsewhere built from
/// the argument vector.
const std::string& RawCommandLine();

/// N: the number of parameters after the program name.
int ParamCount();

/// Parameter i: 0 is the executable's full path, 1 to N the parameters byte for byte; the
/// empty string beyond N.
std::string ParamStr(int i);

/// Every environment entry the process was started with, in order, each followed by CR LF.
std::string GetEnvironmentText();

/// Hands the standard-input line text to append piece by piece; false on a read error, or
/// with no standard input (the caller drops what was handed).
bool ReadStdInText(const TextAppend& append);

/// The sources above, for the report run.
ReportSources ProcessSources();
