#include "report/output_sinks.h"

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/name_claim.h"
#include "platform/process_start.h"
#include "platform/stdout_writer.h"
#include "text/time_stamp.h"

namespace {

// How far past the clock a run moves its stamp before it gives its side files up.
constexpr int kStampsTried = 1000;

bool AnyOutputNameTaken(const std::string& prefix) {
  for (std::string_view suffix : kOutputFileSuffixes) {
    if (platform::NameTaken(prefix + std::string(suffix))) return true;
  }
  return false;
}

}  // namespace

std::string ComputeOutputPrefix(const std::string& folder) {
  if (folder.empty()) return {};
  // Runs started in the same millisecond each claim a stamp of their own: the first takes the
  // clock's, the others the next free millisecond. A stamp under which any file already
  // stands is passed over too, so an older file is never replaced by a new run's.
  const std::string identity = platform::FolderIdentity(folder);
  text::LocalTime time = platform::LocalTimeNow();
  for (int tried = 0; tried < kStampsTried; ++tried, time = text::NextMillisecond(time)) {
    const std::string stamp = text::FormatTimeStamp(time);
    if (!identity.empty() && platform::ClaimUntilExit(identity + "/" + stamp) == platform::Claim::kTaken) continue;
    std::string prefix = folder + stamp;
    if (!AnyOutputNameTaken(prefix)) return prefix;
  }
  return {};
}

std::string ComputeOutputPrefix() { return ComputeOutputPrefix(platform::ExecutableDirectory()); }

bool SaveStringToFile(const std::string& file_name, std::string_view text) {
  return platform::WriteWholeFile(file_name, text);
}

void WriteStdOutText(std::string_view text) { platform::WriteStdOut(text); }

ReportSinks ProcessSinks() {
  ReportSinks sinks;
  sinks.save_to_file = SaveStringToFile;
  sinks.write_stdout = WriteStdOutText;
  return sinks;
}
