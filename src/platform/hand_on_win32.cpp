#include "platform/hand_on.h"

#include <cerrno>
#include <cstdlib>

#include <windows.h>

// Not yet on Windows: a named program is refused with "Function not implemented" and nothing
// starts, so the report and files stay as they are.
namespace platform {

void CaptureHandOnStart(int, char**) {}

int CheckHandOnProgram(const std::string&) { return ENOSYS; }

HandOnChild StartHandOn(const std::string&, bool) { return {.id = 0, .error = ENOSYS, .input = -1}; }

bool FeedStdInLines(HandOnChild&, const LineTextOut& out) { return ReadStdInLines(out); }

ProgramEnd WaitForHandOn(const HandOnChild&) { return {}; }

int ReplaceWithHandOn(const std::string&) { return ENOSYS; }

void EndAsProgramEnded(const ProgramEnd& end) { ExitProcess(static_cast<UINT>(end.exit_code)); }

void WriteStdErrLine(const std::string& line) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  const std::string bytes = line + "\r\n";
  DWORD written = 0;
  WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace platform
