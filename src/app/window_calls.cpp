#include "app/window_calls.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/headless.h"
#include "app/journal_source.h"
#include "platform/file_io.h"
#include "platform/launch_context.h"

namespace {

// Every call from the part returns to it without an exception: the part's C++ library is not
// this one, and its frames know nothing of ours.
template <typename Call>
void Absorbed(const Call& call) {
  try {
    call();
  } catch (...) {
  }
}

void RunTask(void* task) {
  auto* held = static_cast<std::function<void()>*>(task);
  Absorbed(*held);
  delete held;
}

void DropTask(void* task) { delete static_cast<std::function<void()>*>(task); }

void ReleaseReport(void* keeper) { delete static_cast<ReportBytes*>(keeper); }

void ReleaseReportPages(void* keeper, const char* at, size_t size) {
  static_cast<const ReportBytes*>(keeper)->ReleasePages(std::string_view(at, size));
}

}  // namespace

SessionWindowCalls::SessionWindowCalls(ReportSession& session, const char* program) : session_(session) {
  calls_ = TarvelProgramCalls{.version = TARVEL_WINDOW_SEAM_VERSION,
                              .size = sizeof(TarvelProgramCalls),
                              .session = this,
                              .program = program,
                              .requested_bounds = RequestedBounds,
                              .start = Start,
                              .closing = Closing,
                              .detach = Detach,
                              .finish_without_window = FinishWithoutWindow,
                              .launch_command = LaunchCommand,
                              .save_file = SaveFile,
                              .journal_offered = JournalOffered,
                              .journal_names = JournalNames,
                              .journal_read = JournalRead,
                              .journal_text = JournalText,
                              .journal_keep = JournalKeep};
}

void SessionWindowCalls::RequestedBounds(void* session, int bounds[4]) {
  const TWindowBounds& requested = Of(session).session_.RequestedBounds();
  bounds[0] = requested.Left;
  bounds[1] = requested.Top;
  bounds[2] = requested.Width;
  bounds[3] = requested.Height;
}

void SessionWindowCalls::Start(void* session, const TarvelWindowCalls* window) {
  SessionWindowCalls& calls = Of(session);
  // A table this program does not know leaves the run unstarted, as a window that never ticks.
  if (window == nullptr || window->version != TARVEL_WINDOW_SEAM_VERSION || window->size < sizeof(TarvelWindowCalls) ||
      calls.shell_) {
    return;
  }
  Absorbed([&] {
    calls.shell_.emplace(*window);
    calls.session_.Start(*calls.shell_);
  });
}

void SessionWindowCalls::Closing(void* session) {
  SessionWindowCalls& calls = Of(session);
  if (calls.shell_) Absorbed([&] { calls.session_.Closing(*calls.shell_); });
}

void SessionWindowCalls::Detach(void* session) { Of(session).session_.Detach(); }

void SessionWindowCalls::FinishWithoutWindow(void* session) {
  ReportSession& report = Of(session).session_;
  Absorbed([&] { RunHeadless(report); });  // only when no run had started yet
  report.FinishWithoutWindow();
}

void SessionWindowCalls::LaunchCommand(void* session, void (*take)(void* to, const char* bytes, size_t size),
                                       void* to) {
  Absorbed([&] {
    const std::string line = Of(session).session_.LaunchCommand();
    take(to, line.data(), line.size());
  });
}

int SessionWindowCalls::SaveFile(void* /*session*/, const char* path, size_t path_size, const char* bytes,
                                 size_t size) {
  bool written = false;
  Absorbed([&] { written = platform::ReplaceWholeFile(std::string(path, path_size), std::string_view(bytes, size)); });
  return written ? 1 : 0;
}

view::JournalSource& SessionWindowCalls::Journal() {
  if (!journal_) journal_ = SessionJournalSource(session_);
  return *journal_;
}

int SessionWindowCalls::JournalOffered(void* session) {
  bool offered = false;
  Absorbed([&] { offered = SessionOffersJournal(Of(session).session_); });
  return offered ? 1 : 0;
}

void SessionWindowCalls::JournalNames(void* session, Take take, void* to) {
  Absorbed([&] {
    if (!SessionOffersJournal(Of(session).session_)) return;
    for (const std::string& name : Of(session).Journal().RecordNames()) take(to, name.data(), name.size());
  });
}

int SessionWindowCalls::JournalRead(void* session, int what, const char* name, size_t name_size, Take take, void* to) {
  bool read = false;
  Absorbed([&] {
    if (!SessionOffersJournal(Of(session).session_)) return;
    view::JournalSource& journal = Of(session).Journal();
    const std::optional<std::string> bytes =
        what == 1 ? journal.ReadIndex() : journal.ReadRecord(std::string(name, name_size));
    if (!bytes) return;
    read = true;
    take(to, bytes->data(), bytes->size());
  });
  return read ? 1 : 0;
}

void SessionWindowCalls::JournalText(void* session, int what, Take take, void* to) {
  Absorbed([&] {
    if (!SessionOffersJournal(Of(session).session_)) return;
    view::JournalSource& journal = Of(session).Journal();
    const std::string text = what == 1 ? journal.CompareWith() : journal.OwnRecordName();
    take(to, text.data(), text.size());
  });
}

int SessionWindowCalls::JournalKeep(void* session, const char* name, size_t name_size) {
  bool kept = false;
  Absorbed([&] {
    if (SessionOffersJournal(Of(session).session_)) kept = Of(session).Journal().KeepBaseline(std::string(name, name_size));
  });
  return kept ? 1 : 0;
}

void SessionWindowCalls::PartShell::Post(std::function<void()> task) {
  auto* held = new std::function<void()>(std::move(task));
  window_.post(window_.window, RunTask, DropTask, held);
}

void SessionWindowCalls::PartShell::ShowReport(ReportBytes report) {
  auto* kept = new ReportBytes(std::move(report));
  window_.show_report(window_.window,
                      TarvelReport{.bytes = kept->bytes.data(),
                                   .size = kept->bytes.size(),
                                   .value_breaks = kept->value_breaks.data(),
                                   .value_break_count = kept->value_breaks.size(),
                                   .keeper = kept,
                                   .release = ReleaseReport,
                                   .release_pages = ReleaseReportPages});
}

void SessionWindowCalls::PartShell::SetBusy(bool on) { window_.set_busy(window_.window, on ? 1 : 0); }

void SessionWindowCalls::PartShell::End() { window_.end(window_.window); }

TWindowBounds SessionWindowCalls::PartShell::OuterBounds() const {
  int bounds[4] = {};
  window_.outer_bounds(window_.window, bounds);
  return {bounds[0], bounds[1], bounds[2], bounds[3]};
}

void SessionWindowCalls::PartShell::ShowStatus(const std::string& line) {
  window_.show_status(window_.window, line.data(), line.size());
}
