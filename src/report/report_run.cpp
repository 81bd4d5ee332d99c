#include "report/report_run.h"

#include "platform/large_buffer.h"
#include "report/output_sinks.h"
#include "text/line_end.h"

namespace {

using text::kCrLf;

void Save(const ReportSinks& sinks, const std::string& prefix, std::string_view suffix, std::string_view text) {
  if (!sinks.save_to_file) return;
  std::string name = prefix;
  name += suffix;
  // Its result is not examined: a missing file leaves the rest of the run as it is.
  sinks.save_to_file(name, text);
}

}  // namespace

void RunReport(const TConfig& config, const std::string& output_prefix, const ReportSources& sources,
               const ReportSinks& sinks) {
  if (sinks.set_busy) sinks.set_busy(true);

  // Shared, so that the window's view can keep the report without a copy of it; nothing is
  // appended once it is shown.
  auto storage = std::make_shared<platform::LargeBuffer>();
  platform::LargeBuffer& report = *storage;
  report.Append("* Commandline: ");
  report.Append(sources.command_line());
  report.Append(kCrLf);
  report.Append("* Params:");
  report.Append(kCrLf);

  std::string params;
  const int count = sources.param_count();
  for (int i = 0; i <= count; ++i) {
    std::string value = sources.param_str(i);
    report.Append("Param ");
    report.Append(std::to_string(i));
    report.Append(": ");
    report.Append(value);
    report.Append(kCrLf);
    params += value;
    params += kCrLf;
  }
  if (config.SaveToFileParams) Save(sinks, output_prefix, kParamsFileSuffix, params);

  report.Append("* Environment:");
  report.Append(kCrLf);
  {
    std::string environment = sources.environment_text();
    report.Append(environment);
    if (config.SaveToFileEnvironment) Save(sinks, output_prefix, kEnvironmentFileSuffix, environment);
  }

  report.Append("* StdIn:");
  report.Append(kCrLf);
  // The standard-input text lives only inside the report: room for it is reserved up front
  // (line ends may add a little), and its side file is written from that part of the report.
  // The size is only a hint: input larger than memory fails when it is read, not here.
  const size_t stdin_start = report.size();
  const size_t expected = sources.expected_stdin_size();
  report.TryReserve(stdin_start + expected + expected / 16 + 4096);
  if (!sources.read_stdin_text([&report](std::string_view text) { report.Append(text); })) {
    report.Truncate(stdin_start);
  }
  if (config.SaveToFileStdInput) Save(sinks, output_prefix, kStdInFileSuffix, report.View().substr(stdin_start));

  if (config.LogToScreen && sinks.show_text) sinks.show_text(storage, report.View());
  if (config.LogToFile) Save(sinks, output_prefix, kLogFileSuffix, report.View());
  if (config.LogToStdOut && sinks.write_stdout) sinks.write_stdout(report.View());

  if (sinks.set_busy) sinks.set_busy(false);
  if (config.AutoExit && sinks.terminate) sinks.terminate();
}
