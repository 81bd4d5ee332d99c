// Which launches' files go when the output folder keeps only the newest few.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_outputs.h"
#include "report/report_sources.h"

/// Whether name is one a run makes for a stamp: a time stamp ("yyyymmdd_hhnnss_zzz", digits)
/// followed by exactly one side file's suffix; the stamp is the name without the suffix.
bool IsStampFileName(std::string_view name);

/// Of names (one listing of the output folder), the files of every launch beyond the keep
/// newest, by the time their stamp names; the launch of own_stamp is one of those kept
/// whatever its stamp (and whether or not its files are listed), and its files never go. Only names IsStampFileName accepts are ever
/// named; keep 0 names none (every launch is kept). The launch of spared_stamp (when not
/// empty) is kept beside the newest when it is not one of them.
std::vector<std::string> FilesBeyondKeep(const std::vector<std::string>& names, size_t keep,
                                         std::string_view own_stamp, std::string_view spared_stamp = {});

/// The stamp of the record compare_with ([Report] CompareWith) names, when it names one by
/// stamp or record name; empty for the newest, the oldest, or none.
std::string SparedStamp(std::string_view compare_with);

/// Removes from the folder of prefix (an output prefix: folder and stamp) the files of every
/// launch beyond the keep newest, this one counted, each only when it is a regular file; the
/// launch whose record compare_with names stays.
void KeepNewestLaunches(ReportSources& sources, ReportOutput& output, const std::string& prefix, size_t keep,
                        std::string_view compare_with = {});
