#include "app/report_session.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/file_io.h"
#include "report/output_sinks.h"

namespace {

bool AsksForAFile(const TConfig& config) {
  return config.LogToFile || config.SaveToFileParams || config.SaveToFileEnvironment || config.SaveToFileStdInput ||
         config.Insight.ReportChanges || config.Insight.SaveToFileContext || config.Insight.SaveToFileRecord;
}

}  // namespace

ReportSession::ReportSession(ReportSources sources, SettingsPlace place)
    : sources_(std::move(sources)), place_(std::move(place)) {
  // One read serves both the switches and the placement; missing or unreadable reads as empty.
  std::string bytes;
  platform::ReadWholeFile(place_.settings_file, bytes);
  settings_ = ConfigFromText(bytes);
  requested_ = WindowPosFromText(bytes, kDefaultWindowBounds);
  // The user's state folder is made only for a run that writes into it.
  if (place_.per_user && AsksForAFile(settings_)) platform::MakeFolders(place_.output_folder);
  output_prefix_ = ComputeOutputPrefix(place_.output_folder);
}

ReportSession::~ReportSession() {
  if (run_.joinable()) run_.join();
}

template <typename Delivery>
bool ReportSession::Guarded(const Delivery& delivery) {
  std::lock_guard lock(delivery_mutex_);
  if (ending_) return false;
  return delivery();
}

void ReportSession::ToShell(std::function<void(ReportShell&)> work) {
  std::lock_guard lock(shell_mutex_);
  if (shell_ == nullptr) return;
  ReportShell* shell = shell_;
  // The task runs on the window's thread, where the shell lives; a window that has gone
  // drops it unrun.
  shell->Post([shell, work = std::move(work)] { work(*shell); });
}

ReportSinks ReportSession::Sinks(const ShowInstead& show_instead) {
  const ReportSinks process = ProcessSinks();
  ReportSinks sinks;
  sinks.save_to_file = [this, save = process.save_to_file](const std::string& name, std::string_view text) {
    return Guarded([&] { return save(name, text); });
  };
  sinks.write_stdout = [this, write = process.write_stdout](std::string_view text) {
    Guarded([&] {
      write(text);
      return true;
    });
  };
  // Side files and the spill store deliver through the same guard.
  auto guard = [this](const std::function<bool()>& delivery) { return Guarded(delivery); };
  sinks.open_file = [guard, open = process.open_file](const std::string& name) { return GuardedStore(open(name), guard); };
  sinks.open_spill = [guard, open = process.open_spill] { return GuardedStore(open(), guard); };
  if (show_instead) {
    sinks.show_text = [show_instead](std::shared_ptr<const void> keeper, std::string_view report) {
      show_instead(keeper, report);
    };
    return sinks;
  }
  // Values only: the report's bytes travel with their keeper, nothing is waited for.
  sinks.show_text = [this](std::shared_ptr<const void> keeper, std::string_view report) {
    ToShell([keeper = std::move(keeper), report](ReportShell& shell) { shell.ShowReport(keeper, report); });
  };
  sinks.set_busy = [this](bool on) { ToShell([on](ReportShell& shell) { shell.SetBusy(on); }); };
  sinks.terminate = [this] { ToShell([](ReportShell& shell) { shell.End(); }); };
  return sinks;
}

void ReportSession::Start(ReportShell& shell) {
  if (started_) return;
  started_ = true;
  {
    std::lock_guard lock(shell_mutex_);
    shell_ = &shell;
  }
  try {
    run_ = std::thread([this, sinks = Sinks({})] { Run(sinks); });
  } catch (...) {
    // No thread to be had: no report, the window stays.
    finished_ = true;
  }
}

void ReportSession::RunWithoutWindow(const ShowInstead& show_instead) {
  if (started_) return;
  started_ = true;
  try {
    Run(Sinks(show_instead));
  } catch (...) {
    finished_ = true;
  }
}

void ReportSession::Run(const ReportSinks& sinks) {
  try {
    RunReport(settings_, output_prefix_, sources_, sinks);
  } catch (...) {
    // Whatever was delivered so far stands; the report simply stays incomplete.
  }
  finished_ = true;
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

int ReportSession::Finish() {
  Detach();
  {
    // Waits for a delivery under way; none begins after this.
    std::lock_guard lock(delivery_mutex_);
    ending_ = true;
  }
  if (Running()) std::_Exit(0);
  if (run_.joinable()) run_.join();
  return 0;
}

void ReportSession::FinishWithoutWindow() {
  Detach();
  if (run_.joinable()) run_.join();
  std::_Exit(0);
}
