#include "app/hand_on_run.h"

#include <utility>


HandOnRun::HandOnRun(const ForwardConfig& forward, const std::string& settings_folder)
    : path_(ForwardProgramPath(forward, settings_folder)), copy_input_(forward.CopyInput) {
  if (Asked()) error_ = platform::CheckHandOnProgram(path_);
}

HandOnRun::~HandOnRun() {
  if (watcher_.joinable()) watcher_.join();
}

void HandOnRun::AdjustSources(ReportSources& sources) {
  if (!Asked()) return;
  if (error_ != 0) {
    sources.launch_insight = [insight = sources.launch_insight, line = "Hand on: " + platform::HandOnRefusal(path_, error_)] {
      LaunchInsightSources adjusted = insight();
      adjusted.context_lines = [lines = adjusted.context_lines, line] {
        std::vector<std::string> all = lines();
        all.push_back(line);
        return all;
      };
      return adjusted;
    };
    return;
  }
  if (!copy_input_) {
    sources.expected_stdin_size = [] { return size_t{0}; };
    sources.read_stdin_text = [](const TextAppend& append) {
      append("handed on unread\r\n");
      return true;
    };
    return;
  }
  sources.read_stdin_text = [this](const TextAppend& append) {
    StartProgram(true);
    return platform::FeedStdInLines(child_, append);
  };
}

void HandOnRun::StartProgram(bool pipe_input) {
  if (started_ || error_ != 0) return;
  started_ = true;
  child_ = platform::StartHandOn(path_, pipe_input);
  if (child_.id == 0) error_ = child_.error;
}

void HandOnRun::Refused() {
  if (refusal_told_) return;
  refusal_told_ = true;
  platform::WriteStdErrLine("tarvel: " + platform::HandOnRefusal(path_, error_));
}

std::string HandOnRun::StatusHead() const {
  return "Handed on to " + path_ + " (pid " + std::to_string(child_.id) + ")";
}

void HandOnRun::ReportDelivered(const Status& status) {
  if (!Asked()) return;
  if (error_ == 0 && !started_ && !status && !copy_input_) {
    error_ = platform::ReplaceWithHandOn(path_);
    started_ = true;
  }
  StartProgram(false);
  if (error_ != 0) {
    Refused();
    if (status) status(platform::HandOnRefusal(path_, error_));
    return;
  }
  if (!status) return;
  status(StatusHead() + " \u2014 running");
  try {
    watcher_ = std::thread([this, status] {
      end_ = platform::WaitForHandOn(child_);
      ended_ = true;
      status(StatusHead() + " \u2014 " +
             (end_.signal != 0 ? "ended by signal " + std::to_string(end_.signal)
                               : "ended with exit code " + std::to_string(end_.exit_code)));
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
  if (!started_) StartProgram(false);
  if (error_ != 0) {
    Refused();
    return platform::HandOnExitCode(error_);
  }
  if (watcher_.joinable()) watcher_.join();
  if (!ended_) end_ = platform::WaitForHandOn(child_);
  platform::EndAsProgramEnded(end_);
}
