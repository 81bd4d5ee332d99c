#include "report/context_sources.h"

#include "platform/process_start.h"
#include "platform/stdin_reader.h"

const std::string& RawCommandLine() { return platform::CapturedStart().raw_command_line; }

int ParamCount() {
  const auto& params = platform::CapturedStart().params;
  return params.empty() ? 0 : static_cast<int>(params.size()) - 1;
}

std::string ParamStr(int i) {
  const auto& params = platform::CapturedStart().params;
  if (i < 0 || static_cast<size_t>(i) >= params.size()) return {};
  return params[static_cast<size_t>(i)];
}

std::string GetEnvironmentText() { return platform::CapturedStart().environment_text; }

bool ReadStdInText(const TextAppend& append) { return platform::ReadStdInLines(append); }

ReportSources ProcessSources() {
  return {RawCommandLine, ParamCount, ParamStr, GetEnvironmentText, platform::ExpectedStdInSize,
          ReadStdInText, ProcessLaunchInsight};
}
