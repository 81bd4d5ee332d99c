// One report from start to end, the same for every shell (the Qt window, the Win32 window, no
// window at all): the settings read once, the output prefix, the run on a thread of its own,
// the hand-off of what it delivers to the window's thread, the placement stored at close, and
// the rule for ending while the run still waits for its input.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "config/config.h"
#include "config/settings_place.h"
#include "config/window_pos.h"
#include "report/output_sinks.h"
#include "report/report_run.h"
#include "view/window_policy.h"

class HandOnRun;

/// What a window offers the session. Post may be called from any thread; the session calls the
/// others on the window's thread only, from tasks it posted or from the window's own handlers.
class ReportShell {
 public:
  /// Queues task to run later on the window's thread and returns at once. A task still queued
  /// when the window goes is dropped.
  virtual void Post(std::function<void()> task) = 0;
  /// Replaces the view with report, whose bytes stay valid and unchanged while its keeper is held.
  virtual void ShowReport(ReportBytes report) = 0;
  /// The hourglass on and off.
  virtual void SetBusy(bool on) = 0;
  /// Ends the window's event loop without closing the window, so nothing is stored.
  virtual void End() = 0;
  /// The window's outer bounds now, frame included, as the settings file stores them.
  virtual TWindowBounds OuterBounds() const = 0;
  /// A line of status beside the report, not part of it (the input being read, the launch
  /// handed on); an empty line takes it away.
  virtual void ShowStatus(const std::string& line) { (void)line; }

 protected:
  ~ReportShell() = default;
};

/// Outer bounds of a window whose placement was never stored.
inline constexpr TWindowBounds kDefaultWindowBounds = form::kDefaultBounds;

/// Also the run's screen while a window is there: what the run shows reaches the shell through
/// its Post, as values.
class ReportSession : private ReportScreen {
 public:
  /// Reads the settings file of place once, and fixes the output prefix in its output folder
  /// from the time of now (making a per-user folder first when a file is asked for). The
  /// report is of launch, with the rest read from sources.
  ReportSession(Launch launch, std::unique_ptr<ReportSources> sources, SettingsPlace place);
  /// Waits for a run that is still going.
  ~ReportSession();
  ReportSession(const ReportSession&) = delete;
  ReportSession& operator=(const ReportSession&) = delete;

  /// The switches as read at construction; never changed.
  const TConfig& Settings() const { return settings_; }
  /// Where the settings were read and the files go.
  const SettingsPlace& Place() const { return place_; }
  /// The output folder and this launch's stamp its files are named with; empty: no files.
  const std::string& OutputPrefix() const { return output_prefix_; }
  /// The outer bounds the settings file asks for, or kDefaultWindowBounds, as stored.
  const TWindowBounds& RequestedBounds() const { return requested_; }
  /// The same with what the file does not hold taken from defaults (the defaults at another DPI).
  TWindowBounds RequestedBounds(const TWindowBounds& defaults) const { return stored_pos_.Or(defaults); }

  /// The line that repeats the launch this session reports from a terminal (the window's Copy
  /// as command), made now; empty when the launch has none. From any thread.
  std::string LaunchCommand() const;

  /// Hands the launch on as hand_on says once the report is delivered, and ends as the program
  /// ends (hand_on_run.h). Call before the run starts; hand_on outlives the session's end.
  void HandOn(HandOnRun& hand_on);

  /// Starts the report run on a thread of its own; what it shows, the hourglass and AutoExit's
  /// end reach shell through its Post. Only the first call starts a run.
  void Start(ReportShell& shell);

  /// Runs the report on this thread without a window: the report that a window would show goes
  /// to standard output instead (once, also when the settings send it there too). Only when no
  /// run was started.
  void RunWithoutWindow();

  /// The window's user is closing it: its outer bounds are stored when the settings ask.
  void Closing(const ReportShell& shell);

  /// The shell is going away: nothing more reaches it (tasks it still holds are its to drop);
  /// the run goes on with the files and standard output.
  void Detach();

  /// True while the run has not delivered everything yet (reading standard input, say).
  bool Running() const;

  /// False when a program is handed on and the report is kept out of the window
  /// (`[LogTo] Screen=0`): a stand-in asked for no window runs as without a display, so a
  /// build or a script it stands in for is never held by one.
  bool WindowWanted() const;

  /// The program's end, with exit_code. When the run has delivered everything, it is waited
  /// for and exit_code returned. Otherwise a delivery already begun (a file, standard output)
  /// completes, none begins after it, the files not yet in place are removed, and the process
  /// ends right here.
  int Finish(int exit_code = 0);

  /// The window is lost while the program goes on (its display went away): the run delivers
  /// everything else as it would have, then the process ends with exit code 0.
  [[noreturn]] void FinishWithoutWindow();

 private:
  // The run's screen, called on the run's thread.
  void ShowHead(ReportBytes head) override;
  void ShowProgress(std::string line) override;
  void ShowReport(ReportBytes report) override;
  void SetBusy(bool busy) override;
  void Terminate() override;

  void DeliverReport(bool windowed);
  int End();
  void ToShell(std::function<void(ReportShell&)> work);

  Launch launch_;
  std::unique_ptr<ReportSources> sources_;
  SettingsPlace place_;
  std::string output_prefix_;
  bool settings_read_ = false;  // a settings file was there and read
  TConfig settings_;
  TWindowBounds requested_;
  TStoredWindowPos stored_pos_;

  std::mutex shell_mutex_;  // guards shell_ against Detach while a task is being posted
  ReportShell* shell_ = nullptr;
  std::mutex progress_mutex_;  // guards the input's latest progress line and whether it is posted
  std::string progress_;
  bool progress_posted_ = false;
  DeliveryGate gate_;  // every file and standard-output delivery; closed at the end
  bool started_ = false;
  std::atomic<bool> finished_ = false;
  std::thread run_;
  HandOnRun* hand_on_ = nullptr;
};
