#include "app/report_session.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "app/hand_on_run.h"
#include "platform/file_io.h"
#include "platform/named_temporaries.h"
#include "report/report_plan.h"

namespace {

bool AsksForAFile(const TConfig& config) {
  const DeliveryPlan plan = PlanDelivery(config, "any prefix");
  return std::ranges::any_of(plan.files, [](bool written) { return written; });
}

}  // namespace

ReportSession::ReportSession(Launch launch, std::unique_ptr<ReportSources> sources, SettingsPlace place)
    : launch_(std::move(launch)), sources_(std::move(sources)), place_(std::move(place)) {
  // One read serves both the switches and the placement; missing or unreadable reads as empty.
  std::string bytes;
  settings_read_ = platform::ReadWholeFile(place_.settings_file, bytes) == platform::FileRead::kRead;
  settings_ = ConfigFromText(bytes);
  stored_pos_ = StoredWindowPosFromText(bytes);
  requested_ = stored_pos_.Or(kDefaultWindowBounds);
  // The user's state folder is made only for a run that writes into it, and written only when
  // it is the user's alone: the files hold the whole environment.
  if (place_.per_user && AsksForAFile(settings_)) {
    if (std::optional<std::string> why = platform::MakeOwnFolders(place_.output_folder)) place_.output_refused = *why;
  }
  if (place_.output_refused.empty()) output_prefix_ = ComputeOutputPrefix(place_.output_folder);
}

ReportSession::~ReportSession() {
  if (run_.joinable()) run_.join();
}

void ReportSession::ToShell(std::function<void(ReportShell&)> work) {
  std::lock_guard lock(shell_mutex_);
  if (shell_ == nullptr) return;
  ReportShell* shell = shell_;
  // The task runs on the window's thread, where the shell lives; a window that has gone
  // drops it unrun.
  shell->Post([shell, work = std::move(work)] { work(*shell); });
}

// Values only: the report's bytes travel with their keeper, nothing is waited for.
void ReportSession::ShowReport(ReportBytes report) {
  ToShell([report = std::move(report)](ReportShell& shell) { shell.ShowReport(report); });
}

void ReportSession::ShowHead(ReportBytes head) { ShowReport(std::move(head)); }

// A post at a time, taking the latest line when the window gets to it: the input's pace never
// floods the window.
void ReportSession::ShowProgress(std::string line) {
  {
    std::lock_guard lock(progress_mutex_);
    progress_ = std::move(line);
    if (progress_posted_) return;
    progress_posted_ = true;
  }
  ToShell([this](ReportShell& shell) {
    std::string latest;
    {
      std::lock_guard lock(progress_mutex_);
      latest = progress_;
      progress_posted_ = false;
    }
    shell.ShowStatus(latest);
  });
}

void ReportSession::SetBusy(bool busy) {
  ToShell([busy](ReportShell& shell) { shell.SetBusy(busy); });
}

void ReportSession::Terminate() {
  ToShell([](ReportShell& shell) { shell.End(); });
}

void ReportSession::Start(ReportShell& shell) {
  if (started_) return;
  started_ = true;
  {
    std::lock_guard lock(shell_mutex_);
    shell_ = &shell;
  }
  try {
    run_ = std::thread([this] { DeliverReport(true); });
  } catch (...) {
    // No thread to be had: no report, the window stays.
    finished_ = true;
  }
}

void ReportSession::RunWithoutWindow() {
  if (started_) return;
  started_ = true;
  try {
    DeliverReport(false);
  } catch (...) {
    finished_ = true;
  }
}

std::string ReportSession::LaunchCommand() const {
  return launch_.command_for_shell ? launch_.command_for_shell() : std::string();
}

std::string ReportSession::SaveName() const { return output_prefix_.empty() ? std::string() : output_prefix_ + "_report.txt"; }

void ReportSession::HandOn(HandOnRun& hand_on) {
  if (started_ || !hand_on.Asked()) return;
  hand_on_ = &hand_on;
  sources_ = hand_on.AdjustSources(std::move(sources_));
}

void ReportSession::DeliverReport(bool windowed) {
  try {
    SettingsPlace told = place_;
    if (!settings_read_) told.settings_file.clear();
    ProcessOutput output(kSpillThreshold, &gate_);
    // Without a window the run shows nothing: the plan sends the window's report to standard
    // output instead.
    ReportScreen nothing_shown;
    ReportScreen& screen = windowed ? static_cast<ReportScreen&>(*this) : nothing_shown;
    RunReport(PlanDelivery(settings_, output_prefix_, windowed ? RunShell::kWindow : RunShell::kHeadless), launch_, *sources_,
              output, screen, told);
  } catch (...) {
    // Whatever was delivered so far stands; the report simply stays incomplete.
  }
  if (hand_on_ != nullptr) {
    try {
      HandOnRun::Status status;
      if (windowed) {
        status = [this](const std::string& line) {
          ToShell([line](ReportShell& shell) { shell.ShowStatus(line); });
        };
      }
      hand_on_->ReportDelivered(status);
    } catch (...) {
      // The end still waits for whatever was started.
    }
  }
  finished_ = true;
}

int ReportSession::End() {
  // The program handed on to ends this process as it ends; its start comes after the run, so
  // the run is waited for (deliveries not yet begun are dropped).
  if (hand_on_ == nullptr) return 0;
  if (hand_on_->Active() && run_.joinable()) run_.join();
  return hand_on_->End();
}

void ReportSession::Closing(const ReportShell& shell) {
  if (!settings_.SaveWindowPos) return;
  try {
    WriteWindowPos(place_.settings_file, shell.OuterBounds());
  } catch (...) {
    // Placement not stored; closing goes on.
  }
}

void ReportSession::Detach() {
  std::lock_guard lock(shell_mutex_);
  shell_ = nullptr;
}

bool ReportSession::Running() const { return started_ && !finished_; }

bool ReportSession::WindowWanted() const { return hand_on_ == nullptr || settings_.LogToScreen; }

int ReportSession::Finish(int exit_code) {
  Detach();
  // Waits for a delivery under way; none begins after this.
  gate_.Close();
  if (hand_on_ != nullptr && hand_on_->Active()) return End();
  // A refused hand-on ends as a shell would; otherwise with the shell's own code.
  if (Running()) {
    const int code = hand_on_ != nullptr ? End() : exit_code;
    // No destructor runs: the files the run was still writing under temporary names go here.
    platform::RemoveNamedTemporaries();
    std::_Exit(code);
  }
  if (run_.joinable()) run_.join();
  return hand_on_ != nullptr ? End() : exit_code;
}

void ReportSession::FinishWithoutWindow() {
  Detach();
  if (run_.joinable()) run_.join();
  std::_Exit(End());
}
