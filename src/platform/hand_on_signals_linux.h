// The signals that come while this process waits for the program it started: the terminal's
// keys left to the program, those sent to this process passed on to it, and the program's
// stops taken on here, so that the two are one job to the shell.
#pragma once

#include <sys/types.h>

#include <memory>

namespace platform {

/// While held: SIGINT and SIGQUIT (the terminal's Ctrl+C and Ctrl+\, which reach the program in
/// the same foreground group) end nothing here; SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM and
/// SIGTSTP sent to this process go on to the program SignalsGoTo names (those that come before,
/// once it is named), except the terminal's hang-up and Ctrl+Z, which the group gets as a whole,
/// and what the program sends its parent. Those ignored now stay ignored. Letting go puts back
/// what was there. Null when the program gets none of this (no memory).
std::shared_ptr<const void> HoldSignalsForProgram();

/// The program that signals go on to from now on; 0 for none, before it is reaped, so that no
/// signal reaches a process that took its id since.
void SignalsGoTo(pid_t program);

/// What came while the signals were held.
struct SignalsSeen {
  bool ending = false;  // a signal that asks this process to end (passed on, or the terminal's hang-up)
  bool keys = false;    // the terminal's Ctrl+C or Ctrl+\ .
};
SignalsSeen SignalsSeenWhileHeld();

/// Stops this process as program stopped, by the same signal at its default action, unless the
/// program runs again already; once this one is continued, continues the program if it is
/// still stopped (a shell's fg continues both, a kill -CONT of this one alone the program too).
void StopAsProgramStopped(pid_t program, int sig);

}  // namespace platform
