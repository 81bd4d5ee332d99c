// How other programs on Windows cut one raw command line into arguments, for comparison
// with our own split: the Microsoft C run-time's rules (those in force since 2008) and the
// shell's CommandLineToArgvW.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

/// argv as a program built with the Microsoft C run-time gets it from line: argument 0 cut
/// by quotes alone, then 2n backslashes before a quote give n and the quote toggles quoting,
/// 2n+1 give n and a literal quote, and "" inside quotes is one literal quote. A byte for
/// which is_lead_byte holds (none when it is empty) is read with the byte after it as one
/// character, as the run-time does in a double-byte code page: that second byte is never a
/// backslash, quote or blank, whatever its value.
std::vector<std::string> SplitLikeCRuntime(std::string_view line,
                                           const std::function<bool(unsigned char)>& is_lead_byte = {});

/// argv as CommandLineToArgvW gives it for line: argument 0 cut at the first quote pair or
/// white space, the same backslash rules, and runs of quotes counted so that every third
/// quote in a run is a literal one. An empty line gives one empty argument. The system's
/// function reads UTF-16; line is that text in UTF-8, where no byte of a longer character is
/// a quote, backslash or blank.
std::vector<std::string> SplitLikeShell(std::string_view line);

}  // namespace text
