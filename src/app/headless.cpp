#include "app/headless.h"

#include <memory>
#include <string_view>

#include "config/config.h"
#include "report/context_sources.h"
#include "report/output_sinks.h"
#include "report/report_run.h"

int RunHeadless() {
  const std::string prefix = ComputeOutputPrefix();
  LoadConfig();
  ReportSinks sinks = ProcessSinks();
  sinks.show_text = [](std::shared_ptr<const void>, std::string_view report) {
    if (!Config.LogToStdOut) WriteStdOutText(report);
  };
  RunReport(Config, prefix, ProcessSources(), sinks);
  return 0;
}
