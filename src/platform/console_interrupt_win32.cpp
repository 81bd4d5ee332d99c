#include "platform/console_interrupt.h"

#include <atomic>
#include <windows.h>

namespace platform {
namespace {

// The system calls the handler without a context of ours, so the callback waits here.
std::atomic<bool (*)()> g_on_interrupt = nullptr;

BOOL WINAPI Handler(DWORD event) {
  bool (*on_interrupt)() = g_on_interrupt.load();
  if (on_interrupt == nullptr || !on_interrupt()) return FALSE;
  // After a close, a log-off or a shutdown the system ends the process as soon as the handler
  // returns: it waits here while the program ends itself (the system allows a few seconds).
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void OnConsoleInterrupt(bool (*on_interrupt)()) {
  g_on_interrupt = on_interrupt;
  SetConsoleCtrlHandler(Handler, TRUE);
}

}  // namespace platform
