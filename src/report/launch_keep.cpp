/*
 * Thins out the output folder by grouping its file names by the time stamp they begin with.
 * KeepNewestLaunches splits the prefix into folder and stamp, lists the folder and removes what
 * FilesBeyondKeep picks. That choice works on names alone and touches no file. Names that fail
 * IsStampFileName never enter the grouping, so they are never removed.
 */
#include "report/launch_keep.h"

#include <algorithm>
#include <map>

#include "report/output_file_names.h"
#include "text/launch_baseline.h"

namespace {

// A 'd' stands for one digit, any other character for itself; the length also tells where a name
// or prefix is cut.
constexpr std::string_view kStampShape = "dddddddd_dddddd_ddd";

bool IsStamp(std::string_view text) {
  if (text.size() != kStampShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kStampShape[i] == 'd' ? !digit : text[i] != kStampShape[i]) return false;
  }
  return true;
}

}  // namespace

bool IsStampFileName(std::string_view name) {
  if (name.size() <= kStampShape.size()) return false;
  const std::string_view suffix = name.substr(kStampShape.size());
  return IsStamp(name.substr(0, kStampShape.size())) &&
         std::ranges::find(kOutputFileSuffixes, suffix) != std::end(kOutputFileSuffixes);
}

std::vector<std::string> FilesBeyondKeep(const std::vector<std::string>& names, size_t keep,
                                         std::string_view own_stamp, std::string_view spared_stamp) {
  std::vector<std::string> beyond;
  if (keep == 0) return beyond;
  // Stamps sort as the times they name; newest first.
  std::map<std::string_view, std::vector<const std::string*>, std::greater<>> launches;
  for (const std::string& name : names) {
    // Keys and pointers refer into names, which must stay unchanged while the map is used.
    if (IsStampFileName(name)) launches[std::string_view(name).substr(0, kStampShape.size())].push_back(&name);
  }
  // This launch counts whether or not its files are there yet.
  size_t kept = 1;
  for (const auto& [stamp, files] : launches) {
    // Already counted in kept: with keep 3, two other launches stay.
    if (stamp == own_stamp) continue;
    if (kept < keep) {
      ++kept;
      continue;
    }
    // The baseline the user chose stays beside the newest.
    if (!spared_stamp.empty() && stamp == spared_stamp) continue;
    for (const std::string* name : files) beyond.push_back(*name);
  }
  return beyond;
}

std::string SparedStamp(std::string_view compare_with) {
  const text::BaselineChoice choice = text::ChooseBaseline(compare_with, "_RUN.json");
  if (choice.kind != text::BaselineChoice::Kind::kNamed || !IsStampFileName(choice.name)) return {};
  return choice.name.substr(0, kStampShape.size());
}

void KeepNewestLaunches(ReportSources& sources, ReportOutput& output, const std::string& prefix, size_t keep,
                        std::string_view compare_with) {
  // A shorter prefix, the empty one included, would make the subtraction below wrap around.
  if (keep == 0 || prefix.size() < kStampShape.size()) return;
  const std::string folder = prefix.substr(0, prefix.size() - kStampShape.size());
  const std::string_view own = std::string_view(prefix).substr(folder.size());
  for (const std::string& name : FilesBeyondKeep(sources.FileNames(folder), keep, own, SparedStamp(compare_with))) {
    output.RemoveFile(folder, name);
  }
}
