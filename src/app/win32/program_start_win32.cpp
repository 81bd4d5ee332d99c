// Program start: the window when one can be created, the headless report otherwise; both are
// the same report session, and both end through it. The GUI and the console program are both
// built from this file; in the console program Ctrl+C, Ctrl+Break and closing the console end
// the program as closing the window does.
#include <windows.h>

#include <atomic>

#include "app/hand_on_run.h"
#include "app/headless.h"
#include "app/report_session.h"
#include "config/settings_place.h"
#include "app/win32/main_form_win32.h"
#include "platform/console_interrupt.h"
#include "platform/process_end.h"
#include "platform/file_io.h"
#include "platform/hand_on.h"
#include "platform/process_start.h"
#include "report/context_sources.h"

// Marks this file as this program, so that no hand-on ever starts a copy of it (hand_on.h).
extern "C" __attribute__((used, section(".tarvel"))) const char tarvel_program_mark[] = "Tarvel stands in for a program here";
static_assert(sizeof tarvel_program_mark == sizeof platform::kProgramMark);

namespace {

// Where an interrupt from the console goes: the window, or the session running without one
// (taken by whichever ends it first, the interrupt or the program itself). The system calls
// the handler with no context of ours, so they wait here.
std::atomic<HWND> g_window = nullptr;
std::atomic<ReportSession*> g_headless = nullptr;
std::atomic<bool> g_started = false;
std::atomic<bool> g_interrupted = false;

bool Interrupt() {
  // Before there is a window or a run, nothing was gathered: the system ends the program.
  if (!g_started) return false;
  g_interrupted = true;
  if (HWND window = g_window.load()) {
    // A window already gone is ending the program anyway.
    PostMessageW(window, WM_CLOSE, 0, 0);
    return true;
  }
  if (ReportSession* session = g_headless.exchange(nullptr)) {
    session->Finish(platform::kConsoleInterruptExitCode);
    platform::EndProcessNow(platform::kConsoleInterruptExitCode);
  }
  return true;
}

int ExitCode() { return g_interrupted ? platform::kConsoleInterruptExitCode : 0; }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // First of all, before the error mode is set; everything below is handed this one capture,
  // which lives until the program ends.
  const platform::ProcessLaunch launch = platform::CaptureLaunch(0, nullptr);
  try {
    ReportSession session(ReportLaunch(launch), ProcessSources(launch), FindSettingsPlace(launch.start));
    HandOnRun hand_on(launch, session.Settings().Forward, platform::DirectoryOf(session.Place().settings_file),
                      session.Place().per_user);
    session.HandOn(hand_on);
    platform::OnConsoleInterrupt(Interrupt);
    try {
      TMainForm MainForm(session);
      if (session.WindowWanted() && MainForm.Create(instance)) {
        g_window = MainForm.Handle();
        g_started = true;
        MainForm.Show(show_command);
        MainForm.RunMessageLoop();
      } else {
        g_headless = &session;
        g_started = true;
        RunHeadless(session);
      }
    } catch (...) {
      // Whatever was reported so far stands; the program still ends quietly.
    }
    // An interrupt that took the session ends the process itself.
    if (g_started && g_window.load() == nullptr && g_headless.exchange(nullptr) == nullptr) Sleep(INFINITE);
    return session.Finish(ExitCode());
  } catch (...) {
    return 0;
  }
}
