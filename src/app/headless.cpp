#include "app/headless.h"

#include <memory>
#include <string_view>

#include "platform/spill_store.h"
#include "report/output_sinks.h"

namespace {

// A stretch at a time, each stretch's pages given back after it, so that a report mapped from
// its temporary file passes through bounded memory whatever its size.
void WriteReportToStdOut(const std::shared_ptr<const void>& keeper, std::string_view report) {
  constexpr size_t kStretch = size_t{4} << 20;
  for (size_t at = 0; at < report.size(); at += kStretch) {
    const std::string_view stretch = report.substr(at, kStretch);
    WriteStdOutText(stretch);
    platform::ReleaseMappedPages(keeper, stretch);
  }
}

}  // namespace

void RunHeadless(ReportSession& session) {
  const bool to_stdout_anyway = session.Settings().LogToStdOut;
  session.RunWithoutWindow([to_stdout_anyway](const std::shared_ptr<const void>& keeper, std::string_view report) {
    if (!to_stdout_anyway) WriteReportToStdOut(keeper, report);
  });
}
