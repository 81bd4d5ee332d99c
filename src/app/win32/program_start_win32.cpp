// Program start: the window when one can be created, the headless report otherwise.
#include <windows.h>

#include "app/headless.h"
#include "app/win32/main_form_win32.h"
#include "platform/process_start.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  platform::CaptureProcessStart(0, nullptr);
  try {
    TMainForm MainForm;
    if (!MainForm.Create(instance)) return RunHeadless();
    MainForm.Show(show_command);
    MainForm.Run();
  } catch (...) {
    // Whatever was reported so far stands; the program still ends quietly.
  }
  return 0;
}
