// The console program of the hand-on's console rows: it shares its launcher's console and
// answers what comes to it there. Once ready it writes its process id into the file PROBE_READY
// names, and after a space its console's window (0 for none). PROBE_MODE:
// - keys (unset): waits (at most 20 s) for Ctrl+C or Ctrl+Break and handles it, goes on
//   (reads its standard input to the end), writes "event E input N BYTES" and ends with 40 + E
//   (3 when none came); the console's closing it tells ("event 2 close") and ends with 42;
// - hold: waits 60 s and ends with 3, for a test that ends it from outside;
// - parent: starts itself in hold mode (PROBE_READY with ".child" added), then holds as well.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace {

std::atomic<long> g_event = -1;

void WriteWhole(HANDLE handle, const std::string& bytes);

BOOL WINAPI Handler(DWORD event) {
  // The console is going: said, and ended with a code of its own before the system ends it.
  if (event == CTRL_CLOSE_EVENT) {
    WriteWhole(GetStdHandle(STD_OUTPUT_HANDLE), "event 2 close\n");
    ExitProcess(42);
  }
  long none = -1;
  g_event.compare_exchange_strong(none, static_cast<long>(event));
  return TRUE;
}

std::string Variable(const char* name) {
  char value[32768] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void WriteWhole(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  for (size_t at = 0; at < bytes.size(); at += written) {
    if (!WriteFile(handle, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr) || written == 0) {
      return;
    }
  }
}

void Ready(const std::string& path) {
  if (path.empty()) return;
  const std::string temp = path + ".part";
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  WriteWhole(file, std::to_string(GetCurrentProcessId()) + " " +
                       std::to_string(reinterpret_cast<uintptr_t>(GetConsoleWindow())));
  CloseHandle(file);
  MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool StartHoldingChild(const std::string& ready) {
  SetEnvironmentVariableA("PROBE_MODE", "hold");
  SetEnvironmentVariableA("PROBE_READY", ready.c_str());
  char self[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string line = "\"" + std::string(self) + "\"";
  // None of this one's handles nor its console, so that what the launcher gave ends with this one.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int i = 0; i < 400 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  return true;
}

}  // namespace

int main() {
  const std::string mode = Variable("PROBE_MODE");
  const std::string ready = Variable("PROBE_READY");
  if (mode == "hold" || mode == "parent") {
    if (mode == "parent" && !StartHoldingChild(ready + ".child")) return 2;
    Ready(ready);
    Sleep(60000);
    return 3;
  }
  SetConsoleCtrlHandler(Handler, TRUE);
  Ready(ready);
  for (int i = 0; i < 400 && g_event.load() < 0; ++i) Sleep(50);
  std::string input;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char block[4096];
  DWORD n = 0;
  while (in != nullptr && in != INVALID_HANDLE_VALUE && ReadFile(in, block, sizeof block, &n, nullptr) && n > 0) {
    input.append(block, n);
  }
  const long event = g_event.load();
  WriteWhole(GetStdHandle(STD_OUTPUT_HANDLE), "event " + std::to_string(event) + " input " +
                                                  std::to_string(input.size()) + " " + input + "\n");
  return event < 0 ? 3 : 40 + static_cast<int>(event);
}
