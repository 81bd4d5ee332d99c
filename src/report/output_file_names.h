// The names of a run's side files: the output prefix followed by one of these suffixes. The one
// list of them: whatever deals with a run's files as a set (the stamp check above all) reads it.
#pragma once

#include <cstddef>
#include <string_view>

/// Every kind of side file a run may write.
enum class SideFile { kParams, kEnvironment, kStdIn, kLog, kContext, kRecord };

/// Every suffix, in the order of SideFile.
inline constexpr std::string_view kOutputFileSuffixes[] = {"_PAR.txt", "_ENV.txt", "_SIN.txt",
                                                           "_LOG.txt", "_CTX.txt", "_RUN.json"};
inline constexpr size_t kSideFileKinds = std::size(kOutputFileSuffixes);

constexpr std::string_view SuffixOf(SideFile file) { return kOutputFileSuffixes[static_cast<size_t>(file)]; }

inline constexpr std::string_view kParamsFileSuffix = SuffixOf(SideFile::kParams);
inline constexpr std::string_view kEnvironmentFileSuffix = SuffixOf(SideFile::kEnvironment);
inline constexpr std::string_view kStdInFileSuffix = SuffixOf(SideFile::kStdIn);
inline constexpr std::string_view kLogFileSuffix = SuffixOf(SideFile::kLog);
inline constexpr std::string_view kContextFileSuffix = SuffixOf(SideFile::kContext);
inline constexpr std::string_view kRecordFileSuffix = SuffixOf(SideFile::kRecord);
