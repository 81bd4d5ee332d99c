#include "report/output_sinks.h"

#include "platform/file_io.h"
#include "platform/process_start.h"
#include "platform/stdout_writer.h"
#include "platform/time_stamp.h"

std::string ComputeOutputPrefix() { return platform::ExecutableDirectory() + platform::TimeStampNow(); }

bool SaveStringToFile(const std::string& file_name, std::string_view text) {
  return platform::WriteWholeFile(file_name, text);
}

void WriteStdOutText(std::string_view text) { platform::WriteStdOut(text); }
