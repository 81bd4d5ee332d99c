#include "app/window_start.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QStringList>

#include "app/display_probe.h"
#include "app/main_form.h"
#include "app/qt_environment.h"
#include "platform/display_server.h"

namespace {

// Every argument is only reported: Qt sees the program name alone, so it takes none of
// -platform, -style, -display and the like for itself.
char* qt_argv[2] = {nullptr, nullptr};
int qt_argc = 1;

// The program's calls while Qt runs; none once the window is gone.
const TarvelProgramCalls* g_windowed_program = nullptr;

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
  const TarvelProgramCalls* program = g_windowed_program;
  if (program == nullptr) return;
  g_windowed_program = nullptr;
  program->finish_without_window(program->session);
  std::_Exit(0);  // not reached: the program ends the process itself
}

// Without XDG_RUNTIME_DIR, Qt makes a folder of its own in the temporary folder
// (runtime-<user>) and leaves it: one that this start made goes again at its end, when empty.
class QtRuntimeFolder {
 public:
  QtRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    watched_ = true;
    before_ = QDir(QDir::tempPath()).entryList({QStringLiteral("runtime-*")}, QDir::Dirs | QDir::Hidden);
  }
  QtRuntimeFolder(const QtRuntimeFolder&) = delete;
  QtRuntimeFolder& operator=(const QtRuntimeFolder&) = delete;
  ~QtRuntimeFolder() {
    if (!watched_) return;
    const QStringList after = QDir(QDir::tempPath()).entryList({QStringLiteral("runtime-*")}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : after) {
      if (!before_.contains(name)) QDir(QDir::tempPath()).rmdir(name);
    }
  }

 private:
  bool watched_ = false;
  QStringList before_;
};

void ShowWindow(const TarvelProgramCalls& program, QtPlatformChoice platform_choice) {
  PrepareQtEnvironment(*platform_choice.name);
  const QtRuntimeFolder runtime_folder;
  static std::string program_name = program.program != nullptr ? program.program : "tarvel";
  qt_argv[0] = program_name.data();
  struct Windowed {
    explicit Windowed(const TarvelProgramCalls& p) { g_windowed_program = &p; }
    ~Windowed() { g_windowed_program = nullptr; }
  } windowed(program);
  std::atexit(CarryOnWithoutDisplay);
  QApplication application(qt_argc, qt_argv);
  // Qt's own connection is made: the display check's may go now without the server resetting.
  platform_choice.hold.Release();
  platform::QuietLostXConnection();
  TMainForm MainForm(program);
  // Once more, so that it runs before what Qt itself left to be done at exit.
  std::atexit(CarryOnWithoutDisplay);
  MainForm.show();
  QApplication::exec();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int TarvelWindowPart(const TarvelProgramCalls* program) {
  // A table of another version or cut short is never read beyond its size.
  if (program == nullptr || program->version != TARVEL_WINDOW_SEAM_VERSION || program->size < sizeof(TarvelProgramCalls)) {
    return 0;
  }
  // Read whole, once: from here on the part holds the calls of its own version.
  TarvelProgramCalls calls;
  std::memcpy(&calls, program, sizeof calls);
  try {
    // First of all: even looking for a display may make Qt speak.
    qInstallMessageHandler(DropQtMessage);
    QtPlatformChoice qt_platform = ChooseQtPlatform();
    if (!qt_platform.name) return 0;
    ShowWindow(calls, std::move(qt_platform));
    return 1;
  } catch (...) {
    // Nothing of ours reaches the program's frames: the window was tried, and what was
    // reported so far stands, as the program's end then finds it.
    return 1;
  }
}
