#include "app/headless.h"

#include <memory>
#include <string_view>

#include "report/output_sinks.h"

namespace {

// A stretch at a time, each stretch's pages given back after it, so that a report mapped from
// its temporary file passes through bounded memory whatever its size.
void WriteReportToStdOut(const ReportBytes& report) {
  constexpr size_t kStretch = size_t{4} << 20;
  for (size_t at = 0; at < report.bytes.size(); at += kStretch) {
    const std::string_view stretch = report.bytes.substr(at, kStretch);
    WriteStdOutText(stretch);
    report.ReleasePages(stretch);
  }
}

}  // namespace

void RunHeadless(ReportSession& session) {
  const bool to_stdout_anyway = session.Settings().LogToStdOut;
  session.RunWithoutWindow([to_stdout_anyway](const ReportBytes& report) {
    if (!to_stdout_anyway) WriteReportToStdOut(report);
  });
}
