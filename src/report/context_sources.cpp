#include "report/context_sources.h"

#include "platform/environment.h"
#include "platform/process_start.h"
#include "platform/stdin_reader.h"

const std::string& RawCommandLine() { return platform::CapturedStart().raw_command_line; }

int ParamCount() {
  const auto& args = platform::CapturedStart().args;
  return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

std::string ParamStr(int i) {
  const auto& start = platform::CapturedStart();
  if (i == 0) return start.executable_path;
  if (i < 0 || i > ParamCount()) return {};
  return start.args[static_cast<size_t>(i)];
}

std::string GetEnvironmentText() { return platform::EnvironmentText(); }

size_t ExpectedStdInSize() { return platform::ExpectedStdInBytes(); }

void ReadStdInText(platform::LargeBuffer& text) { platform::AppendStdInLines(text); }
