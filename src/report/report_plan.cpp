#include "report/report_plan.h"

#include "text/line_end.h"

void ReportSection::AddLine(std::string_view line) {
  text::NoteValueBreaks(line, lines.size(), value_breaks);
  lines += line;
  lines += text::kCrLf;
}

std::string ReportSection::Text() const {
  std::string text = title;
  text += text::kCrLf;
  text += lines;
  return text;
}

std::string DeliveryPlan::FileName(SideFile file) const {
  std::string name = prefix;
  name += SuffixOf(file);
  return name;
}

DeliveryPlan PlanDelivery(const TConfig& config, const std::string& prefix, RunShell shell) {
  DeliveryPlan plan;
  plan.prefix = prefix;
  plan.view = config.LogToScreen && shell == RunShell::kWindow;
  plan.stdout_copy = config.LogToStdOut || (config.LogToScreen && shell == RunShell::kHeadless);
  plan.end = config.AutoExit;
  plan.context = config.Insight.ReportContext;
  plan.changes = config.Insight.ReportChanges;
  plan.compare_with = config.Insight.CompareWith;
  plan.keep = static_cast<size_t>(config.Insight.SaveToFileKeep);
  auto ask = [&plan](SideFile file, bool on) { plan.asked[static_cast<size_t>(file)] = on; };
  ask(SideFile::kParams, config.SaveToFileParams);
  ask(SideFile::kEnvironment, config.SaveToFileEnvironment);
  ask(SideFile::kStdIn, config.SaveToFileStdInput);
  ask(SideFile::kLog, config.LogToFile);
  ask(SideFile::kContext, config.Insight.SaveToFileContext);
  // Changes keeps a record for the next launch to compare with.
  ask(SideFile::kRecord, config.Insight.SaveToFileRecord || config.Insight.ReportChanges);
  // Without a prefix there is nowhere of the run's own to write: a bare suffix would land in the
  // launcher's working directory.
  if (!prefix.empty()) plan.files = plan.asked;
  // The record is summed up as the input streams; only the changes need it in the head.
  plan.stdin_first = plan.changes || plan.Writes(SideFile::kRecord);
  plan.stdin_before_head = plan.changes;
  return plan;
}
