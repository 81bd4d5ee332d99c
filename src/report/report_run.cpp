#include "report/report_run.h"

#include "platform/large_buffer.h"
#include "report/context_sources.h"
#include "report/output_sinks.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string FileName(const std::string& prefix, std::string_view suffix) {
  std::string name = prefix;
  name += suffix;
  return name;
}

}  // namespace

void RunReport(const TConfig& config, const std::string& output_prefix, const ReportDisplay& display) {
  if (display.set_busy) display.set_busy(true);

  // Shared, so that the window's view can keep the report without a copy of it.
  auto storage = std::make_shared<platform::LargeBuffer>();
  platform::LargeBuffer& report = *storage;
  report.Append("* Commandline: ");
  report.Append(RawCommandLine());
  report.Append(kLineEnd);
  report.Append("* Params:\r\n");

  std::string params;
  const int count = ParamCount();
  for (int i = 0; i <= count; ++i) {
    std::string value = ParamStr(i);
    report.Append("Param ");
    report.Append(std::to_string(i));
    report.Append(": ");
    report.Append(value);
    report.Append(kLineEnd);
    params += value;
    params += kLineEnd;
  }
  if (config.SaveToFileParams) SaveStringToFile(FileName(output_prefix, kParamsFileSuffix), params);

  report.Append("* Environment:\r\n");
  {
    std::string environment = GetEnvironmentText();
    report.Append(environment);
    if (config.SaveToFileEnvironment) {
      SaveStringToFile(FileName(output_prefix, kEnvironmentFileSuffix), environment);
    }
  }

  report.Append("* StdIn:\r\n");
  // The standard-input text lives only inside the report: room for it is reserved up front
  // (line ends may add a little), and its side file is written from that part of the report.
  // The size is only a hint: input larger than memory fails when it is read, not here.
  const size_t stdin_start = report.size();
  const size_t expected = ExpectedStdInSize();
  report.TryReserve(stdin_start + expected + expected / 16 + 4096);
  ReadStdInText(report);
  if (config.SaveToFileStdInput) {
    SaveStringToFile(FileName(output_prefix, kStdInFileSuffix), report.View().substr(stdin_start));
  }

  if (config.LogToScreen && display.show_shared_text) {
    display.show_shared_text(storage, report.View());
  } else if (config.LogToScreen && display.show_text) {
    display.show_text(report.View());
  }
  if (config.LogToFile) SaveStringToFile(FileName(output_prefix, kLogFileSuffix), report.View());
  if (config.LogToStdOut) WriteStdOutText(report.View());

  if (display.set_busy) display.set_busy(false);
  if (config.AutoExit && display.terminate) display.terminate();
}
