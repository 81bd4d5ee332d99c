// start_with_show SHOW PROGRAM [COMMAND_LINE]: starts PROGRAM with the show command SHOW in its
// start-up info, as a launcher asking for a maximised or minimised start does, and returns
// at once. The program inherits this process's environment and standard handles.
#include <cstdlib>
#include <string>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  STARTUPINFOA startup {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(std::atoi(argv[1]));
  std::string line = argc > 3 ? argv[3] : std::string("\"") + argv[2] + "\"";
  PROCESS_INFORMATION process {};
  if (!CreateProcessA(argv[2], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 1;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
