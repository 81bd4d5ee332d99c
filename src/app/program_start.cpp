// Program start: the window when a display answers, the headless report otherwise.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QApplication>

#include "app/display_probe.h"
#include "app/headless.h"
#include "app/main_form.h"
#include "app/qt_environment.h"
#include "platform/library_files.h"
#include "platform/process_start.h"

namespace {

// Every argument is only reported: Qt sees the program name alone, so it takes none of
// -platform, -style, -display and the like for itself.
char* qt_argv[2] = {nullptr, nullptr};
int qt_argc = 1;

bool g_ending_normally = false;

// The program writes nothing to standard error, Qt's notes included.
void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Qt ends the process with exit(1) when the display server goes away; the program's exit
// code stays 0 whatever happens to the display.
void KeepExitCodeZero() {
  if (!g_ending_normally) _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  platform::CaptureProcessStart(argc, argv);
  platform::DropVariablesNamingOddFiles();
  // First of all: even looking for a display may make Qt speak.
  qInstallMessageHandler(DropQtMessage);
  try {
    const std::optional<std::string> qt_platform = ChooseQtPlatform();
    if (!qt_platform) return RunHeadless();
    PrepareQtEnvironment(*qt_platform);

    static std::string program_name = argc > 0 && argv[0] ? argv[0] : "tarvel";
    qt_argv[0] = program_name.data();
    std::atexit(KeepExitCodeZero);
    QApplication application(qt_argc, qt_argv);
    TMainForm MainForm;
    MainForm.show();
    QApplication::exec();
    // Ended while the run still waits for its input: nothing more is delivered, nothing waited for.
    if (MainForm.ReportRunning()) _exit(0);
  } catch (...) {
    // Whatever was reported so far stands; the program still ends quietly.
  }
  g_ending_normally = true;
  return 0;
}
