// Program start: the window when a display answers, the headless report otherwise.
#include <QApplication>

#include "app/headless.h"
#include "app/tarvel_main.h"
#include "platform/process_start.h"

namespace {
// Every argument is only reported: Qt sees the program name alone, so it takes none of
// -platform, -style, -display and the like for itself.
char* qt_argv[2] = {nullptr, nullptr};
int qt_argc = 1;

// The program writes nothing to standard error, Qt's notes included.
void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

int main(int argc, char** argv) {
  platform::CaptureProcessStart(argc, argv);
  // First of all: even looking for a display may make Qt speak.
  qInstallMessageHandler(DropQtMessage);
  try {
    if (!DisplayAvailable()) return RunHeadless();

    static std::string program_name = argc > 0 && argv[0] ? argv[0] : "tarvel";
    qt_argv[0] = program_name.data();
    QApplication application(qt_argc, qt_argv);
    TMainForm MainForm;
    MainForm.show();
    QApplication::exec();
  } catch (...) {
    // Whatever was reported so far stands; the program still ends quietly.
  }
  return 0;
}
