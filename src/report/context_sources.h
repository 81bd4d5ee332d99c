// The execution context, under the names the report run uses.
#pragma once

#include <string>

#include "platform/large_buffer.h"

/// The command line as captured at start, quotes and spacing as built from argv.
const std::string& RawCommandLine();

/// N: the number of parameters after the program name.
int ParamCount();

/// Parameter i: 0 is the executable's full path, 1 to N the arguments byte for byte; the
/// empty string beyond N.
std::string ParamStr(int i);

/// Every environment entry, in order, each followed by CR LF.
std::string GetEnvironmentText();

/// Bytes standard input is expected to hold, when that can be known up front (else 0).
size_t ExpectedStdInSize();

/// Appends the standard-input line text to text; on a read error, or with no standard input,
/// appends nothing (lines read before the failure are discarded).
void ReadStdInText(platform::LargeBuffer& text);
