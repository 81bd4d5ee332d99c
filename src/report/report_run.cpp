#include "report/report_run.h"

#include <new>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/large_buffer.h"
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

// The report in memory, where the sinks keep no store of their own: standard output gets
// it through write_stdout.
class MemoryStore final : public ReportStore {
 public:
  MemoryStore(const ReportSinks& sinks, size_t expected) : sinks_(sinks), bytes_(std::make_shared<platform::LargeBuffer>()) {
    // Room for the input up front, when its size is known (line ends may add a little).
    bytes_->TryReserve(expected + expected / 16 + 4096);
  }
  bool Append(std::string_view bytes) override {
    if (failed_) return false;
    try {
      bytes_->Append(bytes);
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
    return !failed_;
  }
  void Truncate(size_t size) override { bytes_->Truncate(size); }
  size_t Size() const override { return bytes_->size(); }
  void CopyToStdOut(size_t from, size_t n) override {
    if (sinks_.write_stdout) sinks_.write_stdout(bytes_->View().substr(from, n));
  }
  bool Commit() override { return false; }
  std::pair<std::shared_ptr<const void>, std::string_view> Share() override { return {bytes_, bytes_->View()}; }

 private:
  const ReportSinks& sinks_;
  std::shared_ptr<platform::LargeBuffer> bytes_;
  bool failed_ = false;
};

std::string FileName(const std::string& prefix, std::string_view suffix) {
  std::string name = prefix;
  name += suffix;
  return name;
}

// A store with the report offset of its first byte and whether it took every byte so far.
struct Held {
  std::unique_ptr<ReportStore> store;
  size_t base = 0;
  bool whole = true;

  explicit operator bool() const { return store != nullptr; }
  bool Covers(size_t at) const { return store && at >= base && at < base + store->Size(); }
  size_t End() const { return base + store->Size(); }
};

}  // namespace

// Only the report's head (command line, parameters, environment) is held as a string; the
// standard-input part goes straight into the stores that will deliver it: the log file's and
// the standard-input file's new files beside their names, and a spill store where no file
// keeps what the view or standard output needs. Nothing is put in place before standard
// input has ended; then the view, the files in their order, and standard output copied from
// what was stored.
void RunReport(const TConfig& config, const std::string& output_prefix, const ReportSources& sources,
               const ReportSinks& sinks) {
  if (sinks.set_busy) sinks.set_busy(true);

  const bool insight_on = config.Insight.Any() && sources.launch_insight;
  const std::string command_line = sources.command_line();
  std::string head = "* Commandline: ";
  head += command_line;
  head += kCrLf;
  head += "* Params:";
  head += kCrLf;

  std::string params;
  std::vector<std::string> param_values;  // for the launch insight only
  const int count = sources.param_count();
  for (int i = 0; i <= count; ++i) {
    std::string value = sources.param_str(i);
    head += "Param ";
    head += std::to_string(i);
    head += ": ";
    head += value;
    head += kCrLf;
    params += value;
    params += kCrLf;
    if (insight_on) param_values.push_back(std::move(value));
  }
  if (config.SaveToFileParams) Save(sinks, output_prefix, kParamsFileSuffix, params);

  head += "* Environment:";
  head += kCrLf;
  {
    std::string environment = sources.environment_text();
    head += environment;
    if (config.SaveToFileEnvironment) Save(sinks, output_prefix, kEnvironmentFileSuffix, environment);
  }

  // Only a hint, asked for once right before the input is read: input larger than memory
  // fails when it is read, not here.
  std::optional<size_t> expected_size;
  auto expected = [&] {
    if (!expected_size) expected_size = sources.expected_stdin_size();
    return *expected_size;
  };

  // Launch insight: the context, then the changes. The changes and the record need standard
  // input before the report's head is complete, so then it is read first into a store of its
  // own (a spill store: bounded memory) and handed on from there.
  std::optional<LaunchInsightRun> insight;
  std::unique_ptr<ReportStore> early;
  std::pair<std::shared_ptr<const void>, std::string_view> early_input;
  bool early_read = false;
  if (insight_on) {
    insight.emplace(config.Insight, sources.launch_insight(), output_prefix);
    head += insight->ContextSection(
        [&](std::string_view suffix, std::string_view text) { Save(sinks, output_prefix, suffix, text); });
    if (config.Insight.ReportChanges || config.Insight.SaveToFileRecord) {
      (void)expected();
      early = sinks.open_spill ? sinks.open_spill() : nullptr;
      if (!early) early = std::make_unique<MemoryStore>(sinks, expected());
      bool whole = true;
      early_read = sources.read_stdin_text([&](std::string_view text) {
        if (whole) whole = early->Append(text);
      });
      if (!early_read || !whole) early->Truncate(0);
      early_input = early->Share();
      if (!early_input.first) early_input.second = {};
      if (insight->ShowsChanges()) head += insight->ChangesSection(command_line, param_values, early_input.second);
    }
  }
  auto read_input = [&](const TextAppend& append) -> bool {
    if (!early) return sources.read_stdin_text(append);
    if (!early_input.second.empty()) append(early_input.second);
    return early_read;
  };

  head += "* StdIn:";
  head += kCrLf;
  const size_t stdin_start = head.size();

  (void)expected();
  const bool to_view = config.LogToScreen && sinks.show_text;
  const bool to_stdout = config.LogToStdOut && sinks.write_stdout;
  Held log, sin, spill;
  if (config.LogToFile && sinks.open_file) {
    log.store = sinks.open_file(FileName(output_prefix, kLogFileSuffix));
    log.whole = log && log.store->Append(head);
  }
  if (config.SaveToFileStdInput && sinks.open_file) {
    sin.store = sinks.open_file(FileName(output_prefix, kStdInFileSuffix));
    sin.base = stdin_start;
  }
  auto open_spill = [&](size_t base) {
    spill.store = sinks.open_spill ? sinks.open_spill() : nullptr;
    if (!spill.store) spill.store = std::make_unique<MemoryStore>(sinks, stdin_start + expected());
    spill.base = base;
  };
  // Files saved whole (no open_file) are saved from the spill store too.
  const bool saved_whole = !sinks.open_file && (config.LogToFile || config.SaveToFileStdInput);
  if (to_view || saved_whole || (to_stdout && !log && !sin)) {
    open_spill(0);
    spill.whole = spill.store->Append(head);
  }

  // A failing file leaves standard output its part: when no file keeps the input any more, a
  // spill store keeps it from there on.
  size_t at = stdin_start;
  auto append = [&](std::string_view text) {
    for (Held* held : {&log, &sin, &spill}) {
      if (held->store && held->whole) held->whole = held->store->Append(text);
    }
    // The head is in memory, so either file still whole keeps the rest.
    const bool kept = (log && log.whole) || (sin && sin.whole);
    if (to_stdout && !kept && !spill) {
      open_spill(at);
      spill.whole = spill.store->Append(text);
    }
    at += text.size();
  };
  if (!read_input(append)) {
    // A read error: the standard-input part is empty, as when there was none.
    for (Held* held : {&log, &sin, &spill}) {
      if (held->store && held->store->Size() + held->base > stdin_start) {
        held->store->Truncate(held->base <= stdin_start ? stdin_start - held->base : 0);
      }
    }
    at = stdin_start;
  }
  const size_t total = at;

  // The whole report from the spill store, for the view and for files saved whole; a store
  // that ran out of memory gives the view what it holds, and the files nothing.
  std::shared_ptr<const void> keeper;
  std::string_view report;
  if (spill && spill.base == 0) {
    std::tie(keeper, report) = spill.store->Share();
    if (!keeper) report = {};
  }
  const bool report_whole = keeper && spill.whole;

  if (config.SaveToFileStdInput) {
    if (sin) {
      if (sin.whole) sin.store->Commit();
    } else if (report_whole) {
      Save(sinks, output_prefix, kStdInFileSuffix, report.substr(stdin_start));
    }
  }
  if (insight) {
    if (auto record = insight->RecordText(command_line, param_values, early_input.second)) {
      Save(sinks, output_prefix, kRecordFileSuffix, *record);
    }
  }
  if (to_view) {
    if (keeper) {
      sinks.show_text(keeper, report);
    } else {
      auto shown = std::make_shared<std::string>(head);
      sinks.show_text(shown, *shown);
    }
  }
  if (config.LogToFile) {
    if (log) {
      if (log.whole) log.store->Commit();
    } else if (report_whole) {
      Save(sinks, output_prefix, kLogFileSuffix, report);
    }
  }
  if (to_stdout) {
    // From whatever holds each stretch: the log file, the spill store, the head and the
    // standard-input file.
    size_t done = 0;
    while (done < total) {
      if (log.Covers(done)) {
        log.store->CopyToStdOut(done, log.End() - done);
        done = log.End();
      } else if (spill.Covers(done)) {
        spill.store->CopyToStdOut(done - spill.base, spill.End() - done);
        done = spill.End();
      } else if (done < stdin_start) {
        sinks.write_stdout(std::string_view(head).substr(done));
        done = stdin_start;
      } else if (sin.Covers(done)) {
        sin.store->CopyToStdOut(done - sin.base, sin.End() - done);
        done = sin.End();
      } else {
        break;  // stored nowhere: memory and files both failed
      }
    }
  }

  if (sinks.set_busy) sinks.set_busy(false);
  if (config.AutoExit && sinks.terminate) sinks.terminate();
}
