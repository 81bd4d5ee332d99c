#include "platform/process_end.h"

#include <windows.h>

namespace platform {

// TerminateProcess rather than ExitProcess: the latter runs the DLLs' detach code, which can
// wait on a lock held by a thread that is blocked reading standard input.
void EndProcessNow(int exit_code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
  ExitProcess(static_cast<UINT>(exit_code));
}

}  // namespace platform
