#include "app/hand_on_run.h"

#include <cerrno>
#include <utility>

#include "platform/file_io.h"
#include "view/status_line.h"

HandOnRun::HandOnRun(const platform::ProcessLaunch& launch, const ForwardConfig& forward,
                     const std::string& settings_folder, bool per_user)
    : launch_(launch) {
  const std::string called = CalledName(launch.start.name_given);
  const ForwardConfig chosen = ChooseForward(forward, called, per_user);
  copy_input_ = chosen.CopyInput;
  const bool bare = IsBareProgramName(chosen.Program);
  path_ = bare ? platform::FindOnStartPath(launch, chosen.Program) : ForwardProgramPath(chosen, settings_folder);
  if (bare && path_.empty()) {
    // Not on PATH: refused as missing, by the name written.
    path_ = chosen.Program;
    error_ = ENOENT;
    return;
  }
  if (!Asked()) return;
  error_ = platform::CheckHandOnProgram(launch_, path_);
#ifndef _WIN32
  // The program sees itself started in the folder of its file, by the name this one was called
  // by: a compiler finds its parts beside it, a multi-call program still goes by its name.
  if (!chosen.KeepArgv0 && !called.empty()) {
    argv0_set_ = true;
    argv0_ = IsOwnName(called) ? path_ : platform::ProgramFileFolder(path_) + called;
  }
#endif
}

HandOnRun::~HandOnRun() {
  // A std::thread destroyed while joinable terminates the process, and this one still uses the
  // members.
  if (watcher_.joinable()) watcher_.join();
}

namespace {

// The run's sources with standard input and the context lines as the hand-on says; every
// other read goes to the sources it wraps.
class HandOnSources final : public ReportSources {
 public:
  // received: the bytes as they came, where the reader has them (empty: the line text is).
  using ReadInput = std::function<bool(ReportSources& inner, const TextAppend& append, const TextAppend& received)>;
  HandOnSources(std::unique_ptr<ReportSources> inner, ReadInput read, std::string context_line)
      : inner_(std::move(inner)), read_(std::move(read)), context_line_(std::move(context_line)) {}

  size_t ExpectedStdInSize() override { return read_ ? 0 : inner_->ExpectedStdInSize(); }
  bool ReadStdIn(const TextAppend& append) override {
    return read_ ? read_(*inner_, append, TextAppend()) : inner_->ReadStdIn(append);
  }
  bool ReadStdInAsReceived(const TextAppend& append, const TextAppend& received) override {
    if (!read_) return inner_->ReadStdInAsReceived(append, received);
    return read_(*inner_, append, received);
  }
  std::vector<std::string> ContextLines() override {
    std::vector<std::string> lines = inner_->ContextLines();
    if (!context_line_.empty()) lines.push_back(context_line_);
    return lines;
  }
  std::vector<std::string> DesktopEntryLines() override { return inner_->DesktopEntryLines(); }
  std::vector<std::string> EnvironmentEntries() override { return inner_->EnvironmentEntries(); }
  std::vector<std::string> RecordNames(const std::string& folder) override { return inner_->RecordNames(folder); }
  std::optional<std::string> ReadFile(const std::string& path) override { return inner_->ReadFile(path); }
  std::optional<std::string> ReadFileStart(const std::string& path, size_t max_bytes) override {
    return inner_->ReadFileStart(path, max_bytes);
  }
  std::optional<int64_t> RecordTime(const std::string& path) override { return inner_->RecordTime(path); }
  bool KeepsLaunchIndex() override { return inner_->KeepsLaunchIndex(); }
  std::optional<std::string> ReadLaunchIndex(const std::string& folder) override {
    return inner_->ReadLaunchIndex(folder);
  }
  std::optional<std::string> ReadLaunchIndexPart(const std::string& folder, uint64_t offset, size_t max_bytes) override {
    return inner_->ReadLaunchIndexPart(folder, offset, max_bytes);
  }
  bool LaunchIndexIsCurrent(const std::string& folder) override { return inner_->LaunchIndexIsCurrent(folder); }
  bool LaunchIndexBlocked(const std::string& folder) override { return inner_->LaunchIndexBlocked(folder); }
  std::vector<std::string> FileNames(const std::string& folder) override { return inner_->FileNames(folder); }
  std::optional<int64_t> UtcNow() override { return inner_->UtcNow(); }
  std::optional<text::LaunchOrigin> Origin() override { return inner_->Origin(); }
  std::optional<std::string> NewFileRefusal(const std::string& folder) override {
    return inner_->NewFileRefusal(folder);
  }

 private:
  std::unique_ptr<ReportSources> inner_;
  // Empty means that standard input is read from inner_ unchanged, as after a refusal.
  ReadInput read_;
  std::string context_line_;
};

}  // namespace

// Where the launch goes: the program and the links it is reached through, and on Linux what
// it is handed as argv[0].
std::string HandOnRun::ContextLine() const {
  std::string line = "Hand on: " + path_;
  for (const std::string& link : platform::LinksOf(path_)) line += " -> " + link;
#ifndef _WIN32
  if (launch_.kept) line += ", argv[0] " + (argv0_set_ ? argv0_ : launch_.start.name_given);
#endif
  return line;
}

std::unique_ptr<ReportSources> HandOnRun::AdjustSources(std::unique_ptr<ReportSources> sources) {
  if (!Asked()) return sources;
  if (error_ != 0) {
    return std::make_unique<HandOnSources>(std::move(sources), nullptr,
                                           "Hand on: " + platform::HandOnRefusal(path_, error_));
  }
  if (!copy_input_) {
    return std::make_unique<HandOnSources>(
        std::move(sources),
        [](ReportSources&, const TextAppend& append, const TextAppend& received) {
          constexpr std::string_view kUnread = "handed on unread\r\n";
          append(kUnread);
          if (received) received(kUnread);
          return true;
        },
        ContextLine());
  }
  // The program's input is fed from what is read; the report's own reading is not used.
  return std::make_unique<HandOnSources>(
      std::move(sources),
      [this](ReportSources&, const TextAppend& append, const TextAppend& received) {
        StartProgram(true);
        return platform::FeedStdInLines(launch_, child_, append, received);
      },
      ContextLine());
}

void HandOnRun::StartProgram(bool pipe_input) {
  if (started_ || error_ != 0) return;
  started_ = true;
  child_ = platform::StartHandOn(launch_, path_, argv0_set_ ? &argv0_ : nullptr, pipe_input);
  if (child_.id == 0) error_ = child_.error;
}

void HandOnRun::Refused() {
  if (refusal_told_) return;
  refusal_told_ = true;
  platform::WriteStdErrLine(launch_, "tarvel: " + platform::HandOnRefusal(path_, error_));
}

void HandOnRun::ReportDelivered(const Status& status) {
  if (!Asked()) return;
  if (error_ == 0 && !started_ && !status && !copy_input_) {
    const int error = platform::ReplaceWithHandOn(launch_, path_, argv0_set_ ? &argv0_ : nullptr);
    // Where a process cannot be replaced (Windows) the program is started and waited for.
    if (error != ENOSYS) {
      error_ = error;
      started_ = true;
    }
  }
  StartProgram(false);
  if (error_ != 0) {
    Refused();
    if (status) status(platform::HandOnRefusal(path_, error_));
    return;
  }
  if (!status) return;
  status(view::HandOnStatus(path_, child_.id, view::kHandOnRunning));
  try {
    watcher_ = std::thread([this, status] {
      end_ = platform::WaitForHandOn(child_);
      ended_ = true;
      status(view::HandOnStatus(path_, child_.id,
                                view::HandOnEnded(end_.signal, end_.exit_code)));
    });
  } catch (...) {
    // No thread: the end is waited for at the end instead, without a status line.
  }
}

int HandOnRun::End() {
  if (!Asked()) return 0;
  if (error_ != 0) {
    Refused();
    return platform::HandOnExitCode(error_);
  }
  // Covers a run in which ReportDelivered was not reached; this start can fail too, hence the
  // second look at error_.
  if (!started_) StartProgram(false);
  if (error_ != 0) {
    Refused();
    return platform::HandOnExitCode(error_);
  }
  // The join comes before ended_ and end_ are read: the watcher writes both without a lock, and a
  // child it has already waited for must not be waited for again.
  if (watcher_.joinable()) watcher_.join();
  if (!ended_) end_ = platform::WaitForHandOn(child_);
  platform::EndAsProgramEnded(end_);
}
