// Program start: the window when one can be created, the headless report otherwise; both are
// the same report session, and both end through it.
#include <windows.h>

#include "app/headless.h"
#include "app/report_session.h"
#include "config/settings_place.h"
#include "app/win32/main_form_win32.h"
#include "platform/process_start.h"
#include "report/context_sources.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  platform::CaptureProcessStart(0, nullptr);
  try {
    ReportSession session(ProcessSources(), FindSettingsPlace());
    try {
      TMainForm MainForm(session);
      if (MainForm.Create(instance)) {
        MainForm.Show(show_command);
        MainForm.Run();
      } else {
        RunHeadless(session);
      }
    } catch (...) {
      // Whatever was reported so far stands; the program still ends quietly.
    }
    return session.Finish();
  } catch (...) {
    return 0;
  }
}
