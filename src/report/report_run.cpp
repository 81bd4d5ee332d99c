#include "report/report_run.h"

#include "report/output_file_names.h"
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
  const bool insight_on = config.Insight.Any() && sources.launch_insight;
  report.Append("* Commandline: ");
  const std::string command_line = sources.command_line();
  report.Append(command_line);
  report.Append(kCrLf);
  report.Append("* Params:");
  report.Append(kCrLf);

  std::string params;
  std::vector<std::string> param_values;  // for the launch insight only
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
    if (insight_on) param_values.push_back(std::move(value));
  }
  if (config.SaveToFileParams) Save(sinks, output_prefix, kParamsFileSuffix, params);

  report.Append("* Environment:");
  report.Append(kCrLf);
  {
    std::string environment = sources.environment_text();
    report.Append(environment);
    if (config.SaveToFileEnvironment) Save(sinks, output_prefix, kEnvironmentFileSuffix, environment);
  }

  // Launch insight: the context, then the changes, which need standard input read before them.
  std::optional<LaunchInsightRun> insight;
  platform::LargeBuffer early_input;
  bool input_read = false;
  if (insight_on) {
    insight.emplace(config.Insight, sources.launch_insight(), output_prefix);
    report.Append(insight->ContextSection(
        [&](std::string_view suffix, std::string_view text) { Save(sinks, output_prefix, suffix, text); }));
    if (insight->ShowsChanges()) {
      early_input.TryReserve(sources.expected_stdin_size() + 4096);
      sources.read_stdin_text(early_input);
      input_read = true;
      report.Append(insight->ChangesSection(command_line, param_values, early_input.View()));
    }
  }

  report.Append("* StdIn:");
  report.Append(kCrLf);
  // The standard-input text lives only inside the report: room for it is reserved up front
  // (line ends may add a little), and its side file is written from that part of the report.
  // The size is only a hint: input larger than memory fails when it is read, not here.
  const size_t stdin_start = report.size();
  if (input_read) {
    report.Append(early_input.View());
  } else {
    const size_t expected = sources.expected_stdin_size();
    report.TryReserve(stdin_start + expected + expected / 16 + 4096);
    sources.read_stdin_text(report);
  }
  if (config.SaveToFileStdInput) Save(sinks, output_prefix, kStdInFileSuffix, report.View().substr(stdin_start));
  if (insight) {
    if (auto record = insight->RecordText(command_line, param_values, report.View().substr(stdin_start))) {
      Save(sinks, output_prefix, kRecordFileSuffix, *record);
    }
  }

  if (config.LogToScreen && sinks.show_text) sinks.show_text(storage, report.View());
  if (config.LogToFile) Save(sinks, output_prefix, kLogFileSuffix, report.View());
  if (config.LogToStdOut && sinks.write_stdout) sinks.write_stdout(report.View());

  if (sinks.set_busy) sinks.set_busy(false);
  if (config.AutoExit && sinks.terminate) sinks.terminate();
}
