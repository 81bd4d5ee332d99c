#include "report/output_sinks.h"

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/process_start.h"
#include "platform/stdout_writer.h"
#include "text/time_stamp.h"

std::string ComputeOutputPrefix(const std::string& folder) {
  return folder + text::FormatTimeStamp(platform::LocalTimeNow());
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
