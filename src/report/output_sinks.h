// Where the report leaves the program besides the window: files and standard output.
#pragma once

#include <string>
#include <string_view>

/// The executable directory followed by the time stamp of now; every output file name is
/// this prefix followed by one of the suffixes below.
std::string ComputeOutputPrefix();

inline constexpr std::string_view kParamsFileSuffix = "_PAR.txt";
inline constexpr std::string_view kEnvironmentFileSuffix = "_ENV.txt";
inline constexpr std::string_view kStdInFileSuffix = "_SIN.txt";
inline constexpr std::string_view kLogFileSuffix = "_LOG.txt";

/// Creates or replaces file_name holding exactly text. False when the file can't be created
/// or not all of text was stored; callers may ignore it.
bool SaveStringToFile(const std::string& file_name, std::string_view text);

/// Writes text to standard output unchanged; failures end the write silently.
void WriteStdOutText(std::string_view text);
