// The names of a run's side files: the output prefix followed by one of these suffixes.
#pragma once

#include <string_view>

inline constexpr std::string_view kParamsFileSuffix = "_PAR.txt";
inline constexpr std::string_view kEnvironmentFileSuffix = "_ENV.txt";
inline constexpr std::string_view kStdInFileSuffix = "_SIN.txt";
inline constexpr std::string_view kLogFileSuffix = "_LOG.txt";

/// Every suffix, for code that deals with a run's files as one set.
inline constexpr std::string_view kOutputFileSuffixes[] = {kParamsFileSuffix, kEnvironmentFileSuffix,
                                                           kStdInFileSuffix, kLogFileSuffix};
