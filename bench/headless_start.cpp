// The program's headless start without the window libraries linked in: the same session and
// hand-on as the program, for measuring what loading Qt costs a launch that never shows a
// window (what the window shell in a module loaded only with a display would save).
#include "app/hand_on_run.h"
#include "app/headless.h"
#include "app/report_session.h"
#include "config/settings_place.h"
#include "platform/file_io.h"
#include "platform/hand_on.h"
#include "platform/library_files.h"
#include "platform/process_start.h"
#include "report/context_sources.h"

int main(int argc, char** argv) {
  platform::CaptureHandOnStart(argc, argv);
  platform::CaptureProcessStart(argc, argv);
  platform::DropVariablesNamingOddFiles();
  ReportSession session(CapturedLaunch(), ProcessSources(), FindSettingsPlace());
  HandOnRun hand_on(session.Settings().Forward, platform::DirectoryOf(session.Place().settings_file));
  session.HandOn(hand_on);
  RunHeadless(session);
  return session.Finish();
}
