#include "report/report_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "report/input_digest.h"
#include "report/input_progress.h"
#include "report/launch_insight.h"
#include "report/output_file_names.h"
#include "report/report_plan.h"
#include "report/launch_keep.h"
#include "text/launch_record.h"
#include "text/line_end.h"

namespace {

using text::kCrLf;

bool Save(ReportOutput& output, const DeliveryPlan& plan, SideFile file, std::string_view text) {
  if (!plan.Writes(file)) return false;
  // Its result is only told on: a missing file leaves the rest of the run as it is.
  return output.SaveToFile(plan.FileName(file), text);
}

// A store with the report offset of its first byte and whether it took every byte so far.
struct Held {
  std::unique_ptr<ReportStore> store;
  uint64_t base = 0;
  bool whole = true;

  explicit operator bool() const { return store != nullptr; }
  bool Covers(uint64_t at) const { return store && at >= base && at < base + store->Size(); }
  uint64_t End() const { return base + store->Size(); }
};

// The report's head: every section before the standard-input part, with what the insight
// needs again for the record, and the input itself where it had to be read first.
struct Head {
  std::string text;  // up to and with the "* StdIn:" title line
  std::vector<size_t> value_breaks;  // where in text a value's own LF lies
  std::optional<LaunchInsightRun> insight;
  // Standard input read before the head was complete (for the changes): into the
  // standard-input file where one is written, which then needs no second copy.
  std::unique_ptr<ReportStore> early;
  bool early_read = false;
  bool early_is_stdin_file = false;
  // Summed up while it was read, so that no input has to be held whole for it.
  text::StdInSummary stdin_summary;
  bool record_saved = false;
};

// Where the standard-input part went while it streamed. Offsets are 64-bit: a 32-bit
// program's report may outgrow its memory's 4 GiB in files.
struct Streamed {
  Held log, sin, spill;
  uint64_t stdin_start = 0;  // the report offset of the input's first byte
  uint64_t total = 0;        // the report's size
};

// The run's steps, each taking what the one before left.
class RunSteps {
 public:
  RunSteps(const DeliveryPlan& plan, const Launch& launch, ReportSources& sources, ReportOutput& output, ReportScreen& screen,
      const SettingsPlace& place)
      : plan_(plan), launch_(launch), sources_(sources), output_(output), screen_(screen), place_(place) {}

  Head Gather();
  Streamed Stream(Head& head);
  void Deliver(Head& head, Streamed& streamed);
  void UpdateIndex(Head& head);

 private:
  // Shows what the head holds so far while the input is yet to come.
  void ShowHead(const Head& head) {
    if (!plan_.view) return;
    auto shown = std::make_shared<std::string>(head.text);
    screen_.ShowHead({shown, *shown, head.value_breaks});
  }
  // Adds section to the head, and writes its file right away when the plan has it.
  void Add(Head& head, const ReportSection& section) {
    text::NoteValueBreaks(section.title, head.text.size(), head.value_breaks);
    const size_t lines_at = head.text.size() + section.title.size() + kCrLf.size();
    for (const size_t at : section.value_breaks) head.value_breaks.push_back(lines_at + at);
    head.text += section.Text();
    if (section.file) Save(output_, plan_, *section.file, section.FileText());
  }
  // Only a hint, asked for once right before the input is read: input larger than memory
  // fails when it is read, not here.
  size_t Expected() {
    if (!expected_) expected_ = sources_.ExpectedStdInSize();
    return *expected_;
  }
  void ReadEarly(Head& head);
  bool SpillEarly(Head& head, std::string_view rest);
  bool ReadAndSum(Head& head, const TextAppend& append);
  bool ReadInput(Head& head, ReportStore* early, const TextAppend& append);

  const DeliveryPlan& plan_;
  const Launch& launch_;
  ReportSources& sources_;
  ReportOutput& output_;
  ReportScreen& screen_;
  const SettingsPlace& place_;
  std::optional<size_t> expected_;
  InputProgress progress_{screen_, plan_.view};
};

// Standard input, read once: the progress and the input's summary are taken as it streams.
bool RunSteps::ReadAndSum(Head& head, const TextAppend& append) {
  const bool summed = plan_.stdin_first;
  if (!progress_.On() && !summed) return sources_.ReadStdIn(append);
  InputDigest digest;
  progress_.Start();
  const bool read = sources_.ReadStdInAsReceived(
      [&](std::string_view text) {
        if (summed) digest.Feed(text);
        append(text);
      },
      [&](std::string_view bytes) {
        progress_.Received(bytes);
        if (summed) digest.Received(bytes);
      });
  progress_.End();
  // What the report holds is what the record sums up: nothing after a read error.
  if (summed) head.stdin_summary = read ? digest.Finish() : text::SummarizeStdIn("");
  return read;
}

// Every byte of store, handed to take in windows of 256 KiB; false when one can't be read or
// take refuses it.
bool ReadBack(ReportStore& store, const std::function<bool(std::string_view)>& take) {
  constexpr size_t kWindow = size_t{256} << 10;
  std::unique_ptr<char[]> window(new (std::nothrow) char[kWindow]);
  const uint64_t size = store.Size();
  if (!window) return size == 0;
  for (uint64_t at = 0; at < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kWindow, size - at));
    if (!store.ReadAt(at, n, window.get()) || !take({window.get(), n})) return false;
    at += n;
  }
  return true;
}

// The input read early is handed on in windows: mapping all of it at once may fail where
// memory is bounded, and that must not cost the input.
bool RunSteps::ReadInput(Head& head, ReportStore* early, const TextAppend& append) {
  if (!early) return ReadAndSum(head, append);
  if (!head.early_read) return false;
  return ReadBack(*early, [&](std::string_view bytes) {
    append(bytes);
    return true;
  });
}

Head RunSteps::Gather() {
  Head head;
  // Made first: the insight looks at the output folder before this run puts a file there.
  if (plan_.Insight()) {
    InsightOptions options;
    options.settings_file = place_.settings_file;
    options.output_folder = place_.output_folder;
    options.output_refused = place_.output_refused;
    options.compare_with = plan_.compare_with;
    options.changes = plan_.changes;
    for (size_t file = 0; file < kSideFileKinds; ++file) {
      if (plan_.asked[file]) options.files.push_back(static_cast<SideFile>(file));
    }
    head.insight.emplace(sources_, launch_, plan_.prefix, std::move(options));
  }
  Add(head, {.title = "* Commandline: " + launch_.command_line});

  // Parameter 0 is there even when nothing names it.
  ReportSection params{.title = "* Params:", .file = SideFile::kParams, .file_text = std::string()};
  const size_t count = std::max<size_t>(launch_.params.size(), 1);
  for (size_t i = 0; i < count; ++i) {
    const std::string_view value = i < launch_.params.size() ? std::string_view(launch_.params[i]) : "";
    params.lines += "Param ";
    params.lines += std::to_string(i);
    params.lines += ": ";
    text::NoteValueBreaks(value, params.lines.size(), params.value_breaks);
    params.lines += value;
    params.lines += kCrLf;
    *params.file_text += value;
    *params.file_text += kCrLf;
  }
  Add(head, params);
  Add(head, {.title = "* Environment:",
             .lines = launch_.environment_text,
             .file = SideFile::kEnvironment,
             .value_breaks = launch_.environment_value_breaks});

  // Launch insight: the context, then the changes. The changes need standard input before the
  // head is complete, so then it is read first into a store of its own (a spill store:
  // bounded memory) and handed on from there.
  if (plan_.Insight()) {
    if (plan_.context || plan_.Writes(SideFile::kContext)) {
      ReportSection context = head.insight->ContextSection();
      if (plan_.context) {
        Add(head, context);
      } else {
        Save(output_, plan_, SideFile::kContext, context.FileText());
      }
    }
    if (plan_.stdin_before_head) {
      ReadEarly(head);
      if (plan_.changes) {
        Add(head, head.insight->ChangesSection(head.stdin_summary));
      }
    }
  }
  head.text += "* StdIn:";
  head.text += kCrLf;
  return head;
}

bool RunSteps::SpillEarly(Head& head, std::string_view rest) {
  std::unique_ptr<ReportStore> spill = output_.OpenSpill(SpillUse::kReadBack, Expected());
  if (!ReadBack(*head.early, [&](std::string_view bytes) { return spill->Append(bytes); })) return false;
  head.early = std::move(spill);
  head.early_is_stdin_file = false;
  return head.early->Append(rest);
}

void RunSteps::ReadEarly(Head& head) {
  if (plan_.Writes(SideFile::kStdIn)) head.early = output_.OpenFile(plan_.FileName(SideFile::kStdIn));
  head.early_is_stdin_file = head.early != nullptr;
  if (!head.early) head.early = output_.OpenSpill(SpillUse::kReadBack, Expected());
  bool whole = true;
  ShowHead(head);
  head.early_read = ReadAndSum(head, [&](std::string_view text) {
    if (!whole) return;
    const uint64_t before = head.early->Size();
    whole = head.early->Append(text);
    // The file failed (a full disk): the input goes on in a spill store, which takes over what
    // the file holds, so standard output keeps its part; the file is tried anew from there.
    if (!whole && head.early_is_stdin_file) whole = SpillEarly(head, text.substr(head.early->Size() - before));
  });
  if (!head.early_read || !whole) {
    head.early->Truncate(0);
    head.stdin_summary = text::SummarizeStdIn("");
  }
  head.early_read = head.early_read && whole;
}

// The standard-input part goes straight into the stores that will deliver it: the log file's
// and the standard-input file's new files beside their names, and a spill store where no file
// keeps what the view or standard output needs.
Streamed RunSteps::Stream(Head& head) {
  Streamed streamed;
  Held& log = streamed.log;
  Held& sin = streamed.sin;
  Held& spill = streamed.spill;
  const uint64_t stdin_start = head.text.size();
  streamed.stdin_start = stdin_start;
  if (!head.early) ShowHead(head);

  (void)Expected();
  if (plan_.Writes(SideFile::kLog)) {
    log.store = output_.OpenFile(plan_.FileName(SideFile::kLog));
    log.whole = log && log.store->Append(head.text);
  }
  // Read early into its own file, the input is in place there: read back for the others.
  ReportStore* read_back = head.early.get();
  if (head.early_is_stdin_file) {
    sin.store = std::move(head.early);
    sin.whole = head.early_read;
    sin.base = stdin_start;
  } else if (plan_.Writes(SideFile::kStdIn)) {
    sin.store = output_.OpenFile(plan_.FileName(SideFile::kStdIn));
    sin.base = stdin_start;
  }
  auto open_spill = [&](uint64_t base) {
    spill.store = output_.OpenSpill(SpillUse::kReport, stdin_start + Expected());
    spill.base = base;
  };
  // Files without a store of their own are saved whole, from the spill store too.
  const bool saved_whole = (plan_.Writes(SideFile::kLog) && !log) || (plan_.Writes(SideFile::kStdIn) && !sin);
  if (plan_.view || saved_whole || (plan_.stdout_copy && !log && !sin)) {
    open_spill(0);
    spill.whole = spill.store->Append(head.text);
  }

  // A failing file leaves standard output its part: when no file keeps the input any more, a
  // spill store keeps it from there on.
  uint64_t at = stdin_start;
  auto append = [&](std::string_view text) {
    for (Held* held : {&log, &sin, &spill}) {
      if (held->store.get() == read_back) continue;
      if (held->store && held->whole) held->whole = held->store->Append(text);
    }
    // The head is in memory, so either file still whole keeps the rest.
    const bool kept = (log && log.whole) || (sin && sin.whole);
    if (plan_.stdout_copy && !kept && !spill) {
      open_spill(at);
      spill.whole = spill.store->Append(text);
    }
    at += text.size();
  };
  if (!ReadInput(head, read_back, append)) {
    // A read error: the standard-input part is empty, as when there was none.
    for (Held* held : {&log, &sin, &spill}) {
      if (held->store && held->store->Size() + held->base > stdin_start) {
        held->store->Truncate(held->base <= stdin_start ? stdin_start - held->base : 0);
      }
    }
    at = stdin_start;
  }
  streamed.total = at;
  return streamed;
}

// Nothing is put in place before standard input has ended; then the view, the files in their
// order, and standard output copied from what was stored.
void RunSteps::Deliver(Head& head, Streamed& streamed) {
  Held& log = streamed.log;
  Held& sin = streamed.sin;
  Held& spill = streamed.spill;
  const uint64_t stdin_start = streamed.stdin_start;  // the head's size: in memory

  // The whole report from the spill store, for the view and for files saved whole; a store
  // that ran out of memory gives the view what it holds, and the files nothing.
  ReportBytes whole_report;
  if (spill && spill.base == 0) {
    whole_report = spill.store->Share();
    if (!whole_report) whole_report.bytes = {};
  }
  const std::string_view report = whole_report.bytes;
  const bool report_whole = whole_report && spill.whole;

  if (plan_.Writes(SideFile::kStdIn)) {
    if (sin) {
      if (sin.whole) sin.store->Commit();
    } else if (report_whole) {
      Save(output_, plan_, SideFile::kStdIn, report.substr(static_cast<size_t>(stdin_start)));
    }
  }
  if (head.insight && plan_.Writes(SideFile::kRecord)) {
    head.record_saved = Save(output_, plan_, SideFile::kRecord, head.insight->RecordText(head.stdin_summary));
  }
  if (plan_.view) {
    // The input's part has no LF of a value: its lines are split at every one.
    if (whole_report) {
      whole_report.value_breaks = std::move(head.value_breaks);
      screen_.ShowReport(whole_report);
    } else {
      auto shown = std::make_shared<std::string>(head.text);
      screen_.ShowReport({shown, *shown, std::move(head.value_breaks)});
    }
  }
  if (plan_.Writes(SideFile::kLog)) {
    if (log) {
      if (log.whole) log.store->Commit();
    } else if (report_whole) {
      Save(output_, plan_, SideFile::kLog, report);
    }
  }
  if (plan_.stdout_copy) {
    // From whatever holds each stretch: the log file, the spill store, the head and the
    // standard-input file.
    uint64_t done = 0;
    while (done < streamed.total) {
      if (log.Covers(done)) {
        log.store->CopyToStdOut(done, log.End() - done);
        done = log.End();
      } else if (spill.Covers(done)) {
        spill.store->CopyToStdOut(done - spill.base, spill.End() - done);
        done = spill.End();
      } else if (done < stdin_start) {
        output_.WriteStdOut(std::string_view(head.text).substr(static_cast<size_t>(done)));
        done = stdin_start;
      } else if (sin.Covers(done)) {
        sin.store->CopyToStdOut(done - sin.base, sin.End() - done);
        done = sin.End();
      } else {
        break;  // stored nowhere: memory and files both failed
      }
    }
  }
}

// Last of all, once every file of this launch is in place and the oldest are gone: a launch
// index newer than anything else in the folder tells the next launch that it holds it all.
void RunSteps::UpdateIndex(Head& head) {
  if (!head.insight || !plan_.Writes(SideFile::kRecord)) return;
  const std::optional<IndexWrite> index = head.insight->IndexAfterRecord(head.record_saved);
  if (!index) return;
  const std::string path = head.insight->IndexPath();
  if (!index->text.empty() && !output_.SaveToFile(path, index->text)) return;
  if (!index->line.empty()) output_.AppendToFile(path, index->line);
}

}  // namespace

void RunReport(const DeliveryPlan& plan, const Launch& launch, ReportSources& sources, ReportOutput& output,
               ReportScreen& screen, const SettingsPlace& place) {
  screen.SetBusy(true);
  RunSteps run(plan, launch, sources, output, screen, place);
  Head head = run.Gather();
  Streamed streamed = run.Stream(head);
  run.Deliver(head, streamed);
  // Once this launch's files are in place, the oldest beyond the number kept go.
  if (!plan.prefix.empty()) KeepNewestLaunches(sources, output, plan.prefix, plan.keep, plan.compare_with);
  run.UpdateIndex(head);
  screen.SetBusy(false);
  if (plan.end) screen.Terminate();
}
