// Handing the launch on to the program the settings name, around the report session: when it
// starts, what its standard input is, the status line, and this process's end as the program's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "config/forward_config.h"
#include "platform/hand_on.h"
#include "report/report_run.h"

class HandOnRun {
 public:
  /// The program forward names for the name this one was called by (ChooseForward; per_user:
  /// forward is the per-user file's), its path taken from settings_folder when relative, from
  /// PATH when a bare name; checked now, so that a refusal can be told in the report. It is
  /// handed launch, which must outlive this.
  HandOnRun(const platform::ProcessLaunch& launch, const ForwardConfig& forward, const std::string& settings_folder,
            bool per_user);
  /// Waits for the thread that watches the program, if one runs.
  ~HandOnRun();
  HandOnRun(const HandOnRun&) = delete;
  HandOnRun& operator=(const HandOnRun&) = delete;

  /// A program is named, whether or not it can be started.
  bool Asked() const { return !path_.empty(); }
  /// A program is named and was not refused: this process's end waits for it.
  bool Active() const { return Asked() && error_ == 0; }

  /// The run's sources for the hand-on: standard input handed on unread (CopyInput off), or
  /// fed to the program as it is read, the program started right before; a refusal is told
  /// among the context lines.
  std::unique_ptr<ReportSources> AdjustSources(std::unique_ptr<ReportSources> sources);

  /// Receives the status line (not part of the report): now, and once the program has ended,
  /// from a thread of its own.
  using Status = std::function<void(const std::string& line)>;

  /// The report is delivered: a refusal goes to standard error; otherwise the program starts
  /// unless it already has. Without status (no window), with standard input untouched, this
  /// process becomes the program and does not return.
  void ReportDelivered(const Status& status);

  /// This process's end, once nothing else is left: waits for the program and ends as it ended
  /// (never returning); returns the exit code when nothing was handed on (0, or 126 / 127 for a
  /// refusal, told on standard error if it was not yet).
  int End();

 private:
  void StartProgram(bool pipe_input);
  void Refused();
  std::string ContextLine() const;

  const platform::ProcessLaunch& launch_;
  std::string path_;
  bool argv0_set_ = false;  // argv0_ replaces the argv[0] received
  std::string argv0_;
  bool copy_input_ = false;
  int error_ = 0;
  bool refusal_told_ = false;
  bool started_ = false;
  platform::HandOnChild child_;
  platform::ProgramEnd end_;
  bool ended_ = false;
  std::thread watcher_;
};
