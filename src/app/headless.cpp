#include "app/headless.h"

#include <string_view>

#include "report/output_sinks.h"

void RunHeadless(ReportSession& session) {
  const bool to_stdout_anyway = session.Settings().LogToStdOut;
  session.RunWithoutWindow([to_stdout_anyway](std::string_view report) {
    if (!to_stdout_anyway) WriteStdOutText(report);
  });
}
