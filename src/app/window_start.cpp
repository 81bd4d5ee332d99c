#include "app/window_start.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <QApplication>

#include "app/display_probe.h"
#include "app/headless.h"
#include "app/main_form.h"
#include "app/qt_environment.h"
#include "platform/display_server.h"

namespace {

// Every argument is only reported: Qt sees the program name alone, so it takes none of
// -platform, -style, -display and the like for itself.
char* qt_argv[2] = {nullptr, nullptr};
int qt_argc = 1;

// The session while Qt runs; none once the window is gone.
ReportSession* g_windowed_session = nullptr;

void CarryOnWithoutDisplay();

// The program writes nothing to standard error, Qt's notes included. Qt ends the process
// right after a fatal note: one while the window is being set up (its connection to the
// display failed after all) leaves the report to the headless delivery first.
void DropQtMessage(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) CarryOnWithoutDisplay();
}

// Qt ends the process with exit(1) when the display server goes away (also while it starts).
// Nothing of the report needs the display: it is delivered without the window, and the exit
// code stays 0.
void CarryOnWithoutDisplay() {
  ReportSession* session = g_windowed_session;
  if (session == nullptr) return;
  g_windowed_session = nullptr;
  RunHeadless(*session);  // only when no run had started yet
  session->FinishWithoutWindow();
}

void ShowWindow(ReportSession& session, QtPlatformChoice platform_choice, const char* program) {
  PrepareQtEnvironment(*platform_choice.name);
  static std::string program_name = program != nullptr ? program : "tarvel";
  qt_argv[0] = program_name.data();
  struct Windowed {
    explicit Windowed(ReportSession& s) { g_windowed_session = &s; }
    ~Windowed() { g_windowed_session = nullptr; }
  } windowed(session);
  std::atexit(CarryOnWithoutDisplay);
  QApplication application(qt_argc, qt_argv);
  // Qt's own connection is made: the display check's may go now without the server resetting.
  platform_choice.hold.Release();
  platform::QuietLostXConnection();
  TMainForm MainForm(session);
  // Once more, so that it runs before what Qt itself left to be done at exit.
  std::atexit(CarryOnWithoutDisplay);
  MainForm.show();
  QApplication::exec();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool TarvelShowWindow(ReportSession& session, const char* program) {
  // First of all: even looking for a display may make Qt speak.
  qInstallMessageHandler(DropQtMessage);
  QtPlatformChoice qt_platform = ChooseQtPlatform();
  if (!qt_platform.name) return false;
  ShowWindow(session, std::move(qt_platform), program);
  return true;
}
