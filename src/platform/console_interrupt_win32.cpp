#include "platform/console_interrupt.h"

#include <atomic>
#include <memory>
#include <windows.h>

namespace platform {
namespace {

// The system calls the handler without a context of ours, so the callback waits here.
std::atomic<bool (*)()> g_on_interrupt = nullptr;
std::atomic<int> g_programs_waited_for = 0;

BOOL WINAPI Handler(DWORD event) {
  if (g_programs_waited_for.load() > 0) {
    // The program has the same event from the console, and decides on it alone.
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    LetProgramGo();
  }
  bool (*on_interrupt)() = g_on_interrupt.load();
  if (on_interrupt == nullptr || !on_interrupt()) return FALSE;
  // After a close, a log-off or a shutdown the system ends the process as soon as the handler
  // returns: it waits here while the program ends itself (the system allows a few seconds).
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

struct Waiting {
  Waiting() { ++g_programs_waited_for; }
  ~Waiting() { --g_programs_waited_for; }
};

}  // namespace

std::shared_ptr<const void> WaitingForProgram() {
  try {
    return std::make_shared<Waiting>();
  } catch (...) {
    return nullptr;
  }
}

void OnConsoleInterrupt(bool (*on_interrupt)()) {
  g_on_interrupt = on_interrupt;
  SetConsoleCtrlHandler(Handler, TRUE);
}

}  // namespace platform
