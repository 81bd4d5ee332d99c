// Program start: the window when a display answers, the headless report otherwise; both are
// the same report session, and both end through it. Nothing here loads the GUI library: the
// window's part is loaded only when a display may be there.
#include "app/hand_on_run.h"
#include "app/headless.h"
#include "app/report_session.h"
#include "app/window_module.h"
#include "config/settings_place.h"
#include "platform/file_io.h"
#include "platform/hand_on.h"
#include "platform/process_start.h"
#include "report/context_sources.h"

// Marks this file as this program, so that no hand-on ever starts a copy of it (hand_on.h).
extern "C" __attribute__((used, section(".tarvel"))) const char tarvel_program_mark[] = "Tarvel stands in for a program here";
static_assert(sizeof tarvel_program_mark == sizeof platform::kProgramMark);

int main(int argc, char** argv) {
  // First of all, before anything opens a file or changes a signal; everything below is handed
  // this one capture, which lives until the program ends.
  const platform::ProcessLaunch launch = platform::CaptureLaunch(argc, argv);
  try {
    ReportSession session(ReportLaunch(launch), ProcessSources(launch), FindSettingsPlace(launch.start));
    HandOnRun hand_on(launch, session.Settings().Forward, platform::DirectoryOf(session.Place().settings_file),
                      session.Place().per_user);
    session.HandOn(hand_on);
    try {
      if (!session.WindowWanted() || !ShowWindowIfDisplayed(session, argc > 0 ? argv[0] : nullptr)) {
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
