#include "platform/hand_on.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/console_interrupt.h"
#include "platform/file_io.h"
#include "platform/hand_on_system.h"
#include "platform/launch_capture_win32.h"
#include "platform/owned_handle_win32.h"
#include "platform/process_end.h"
#include "platform/program_mark.h"
#include "platform/win32_handles.h"

// Windows cannot put another program in this process's place: the program is started with what
// this process was handed and waited for, and this process ends with its exit code.
namespace platform {

struct HandOnKept {
  std::wstring command_line;          // the raw line as GetCommandLineW gave it
  std::vector<wchar_t> environment;   // the block as received, with its closing NUL
  std::wstring directory;             // the current directory at start
  STARTUPINFOW startup{};             // as the launcher gave it
  std::wstring title;                 // startup.lpTitle, kept apart from the system's copy
  std::wstring desktop;               // startup.lpDesktop, likewise
  HANDLE standard[3] = {nullptr, nullptr, nullptr};  // input, output, error as received
  UINT error_mode = 0;                // before the start-up sets this process's own
  std::wstring own_path;              // this program's file, by its UTF-16 name
};

// While the program runs, the console's Ctrl+C and Ctrl+Break are its to decide.
struct HandOnWatch {
  std::shared_ptr<const void> waiting;
};

namespace {

// STARTF_USEMONITOR, which not every header set names: hStdOutput then holds a monitor.
constexpr DWORD kUseMonitor = 0x400;

bool Present(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

std::vector<wchar_t> EnvironmentBlock() {
  std::vector<wchar_t> block;
  wchar_t* strings = GetEnvironmentStringsW();
  if (strings == nullptr) return block;
  // Entries end at a NUL each, the block at an empty one.
  const wchar_t* end = strings;
  while (*end != L'\0') end += wcslen(end) + 1;
  block.assign(static_cast<const wchar_t*>(strings), end);
  block.push_back(L'\0');
  if (block.size() == 1) block.push_back(L'\0');
  FreeEnvironmentStringsW(strings);
  return block;
}

std::wstring CurrentDirectory() {
  std::wstring directory(MAX_PATH + 1, L'\0');
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    if (n == 0) return {};
    if (n < directory.size()) {
      directory.resize(n);
      return directory;
    }
    directory.resize(n + 1);
  }
  return {};
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MARKED_INVALID:
      return ENOEXEC;
    default:
      return EACCES;
  }
}

// The file's identity, which every name and hard link of it shares.
bool FileIdentity(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(file, &info) != 0;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// A standard handle the program could not inherit goes over as an inheritable copy, held in copy
// until the program has started.
HANDLE Inheritable(HANDLE handle, OwnedHandle& copy) {
  DWORD flags = 0;
  if (!Present(handle) || !GetHandleInformation(handle, &flags) || (flags & HANDLE_FLAG_INHERIT) != 0) return handle;
  HANDLE duplicate = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return handle;
  }
  copy = OwnedHandle(duplicate);
  return duplicate;
}

// The C run-time's table of open files, which a launcher built on it hands over in the start-up
// info (a count, a flag byte per file, then a handle per file): with the input fed through a
// pipe, its file 0 is that pipe, or such a program would read the launcher's input past Tarvel.
// Empty when there is no table to change.
std::vector<BYTE> CrtFilesWithInput(const STARTUPINFOW& startup, HANDLE input) {
  std::vector<BYTE> table;
  int count = 0;
  if (startup.lpReserved2 == nullptr || startup.cbReserved2 < sizeof count) return table;
  std::memcpy(&count, startup.lpReserved2, sizeof count);
  if (count < 1 || startup.cbReserved2 < sizeof count + static_cast<size_t>(count) * (1 + sizeof(HANDLE))) return table;
  table.assign(startup.lpReserved2, startup.lpReserved2 + startup.cbReserved2);
  table[sizeof count] = 0x01 | 0x08;  // open, a pipe
  std::memcpy(table.data() + sizeof count + count, &input, sizeof input);
  return table;
}

// The job holding the program handed on, made at the first hand-on. Its one handle is never
// closed before this process ends, and is not inherited: whichever way this process ends, the
// system then closes it and ends the program if still in it. The program's own children are
// left out of it (silent breakaway), as they would not have ended with the program.
std::atomic<HANDLE> g_program_tie = nullptr;

constexpr DWORD kTieLimits = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;

HANDLE ProgramTie() {
  if (HANDLE job = g_program_tie.load()) return job;
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = kTieLimits;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  g_program_tie = job;
  return job;
}

// A 32-bit program under WOW64 starts the program a 64-bit one would from the same path: the
// system folder's redirection is off for the start alone (for this thread, which the start
// runs on). Elsewhere nothing is changed.
struct NativeSystemFolder {
  NativeSystemFolder() { off = Wow64DisableWow64FsRedirection(&before) != 0; }
  ~NativeSystemFolder() {
    if (off) Wow64RevertWow64FsRedirection(before);
  }
  NativeSystemFolder(const NativeSystemFolder&) = delete;
  NativeSystemFolder& operator=(const NativeSystemFolder&) = delete;
  void* before = nullptr;
  bool off = false;
};

}  // namespace

void LetProgramGo() {
  HANDLE job = g_program_tie.load();
  if (job == nullptr) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = kTieLimits & ~DWORD{JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE};
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

std::shared_ptr<const HandOnKept> KeepForHandOn(const StartSources& sources) {
  auto kept = std::make_shared<HandOnKept>();
  HandOnKept& k = *kept;
  k.command_line = sources.command_line;
  k.environment = EnvironmentBlock();
  k.directory = CurrentDirectory();
  k.startup = sources.startup;
  k.own_path = sources.module_path;
  // A launcher that gives no title gets the program's path as one from the system: that is
  // left to the system again, which gives the program its own.
  if (k.startup.lpTitle != nullptr &&
      CompareStringOrdinal(k.startup.lpTitle, -1, k.own_path.c_str(), -1, TRUE) == CSTR_EQUAL) {
    k.startup.lpTitle = nullptr;
  }
  if (k.startup.lpTitle != nullptr) k.title = k.startup.lpTitle;
  if (k.startup.lpDesktop != nullptr) k.desktop = k.startup.lpDesktop;
  for (int i = 0; i < 3; ++i) k.standard[i] = sources.standard[i];
  k.error_mode = sources.error_mode;
  return kept;
}

int CheckHandOnProgram(const ProcessLaunch& launch, const std::string& path) { return CheckProgramFile(launch, path); }

std::vector<std::string> LinksOf(const std::string&) { return {}; }

std::string ProgramFileFolder(const std::string& path) { return DirectoryOf(path); }

int CheckProgramFile(const ProcessLaunch& launch, const std::string& path) {
  if (path.empty()) return ENOENT;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return ENOENT;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  // Opened as the system opens a program to start it: read and execute.
  OwnedHandle program(CreateFileW(wide.c_str(), FILE_READ_DATA | FILE_EXECUTE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!program) return ErrnoOf(GetLastError());
  char magic[2] = {};
  DWORD got = 0;
  if (!ReadFile(program.get(), magic, sizeof magic, &got, nullptr) || got != sizeof magic || magic[0] != 'M' ||
      magic[1] != 'Z') {
    return ENOEXEC;
  }
  BY_HANDLE_FILE_INFORMATION program_info{};
  BY_HANDLE_FILE_INFORMATION self_info{};
  const std::wstring self_path = WidePath(Utf8FromWide(launch.kept ? launch.kept->own_path : std::wstring()));
  OwnedHandle self(self_path.empty() ? INVALID_HANDLE_VALUE
                                     : CreateFileW(self_path.c_str(), FILE_READ_ATTRIBUTES,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (self && FileIdentity(self.get(), self_info) && FileIdentity(program.get(), program_info) &&
      SameFile(self_info, program_info)) {
    return kHandOnIsSelf;
  }
  return FileCarriesProgramMark(path) ? kHandOnIsCopy : 0;
}

HandOnChild StartHandOn(const ProcessLaunch& launch, const std::string& path, HandOnArgv0, bool pipe_input) {
  HandOnChild child;
  // As named: the start runs with the system folder's redirection off.
  const std::wstring application = WidePathAsNamed(path);
  if (!launch.kept || application.empty()) {
    child.error = ENOENT;
    return child;
  }
  const HandOnKept& k = *launch.kept;
  // Only the program's end of the pipe is inherited.
  OwnedHandle read_end, write_end;
  if (pipe_input && launch.start.stdin_usable) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE ends[2] = {nullptr, nullptr};
    if (CreatePipe(&ends[0], &ends[1], &inherit, 0)) {
      read_end = OwnedHandle(ends[0]);
      write_end = OwnedHandle(ends[1]);
      SetHandleInformation(write_end.get(), HANDLE_FLAG_INHERIT, 0);
    }
  }
  STARTUPINFOW startup = k.startup;
  startup.cb = sizeof startup;
  startup.lpReserved = nullptr;
  std::wstring title = k.title;
  std::wstring desktop = k.desktop;
  startup.lpTitle = k.startup.lpTitle != nullptr ? title.data() : nullptr;
  startup.lpDesktop = k.startup.lpDesktop != nullptr ? desktop.data() : nullptr;
  // The standard handles as received. None at all (a GUI launcher's start) is left to the
  // system, which gives a console program its console's; a hot key or monitor in their place
  // stays as it came.
  const bool handles_hold_other = (startup.dwFlags & (STARTF_USEHOTKEY | kUseMonitor)) != 0;
  const bool any_handle = Present(k.standard[0]) || Present(k.standard[1]) || Present(k.standard[2]);
  OwnedHandle copies[3];
  if (read_end || (!handles_hold_other && (any_handle || (startup.dwFlags & STARTF_USESTDHANDLES)))) {
    startup.dwFlags &= ~DWORD{STARTF_USEHOTKEY | kUseMonitor};
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = read_end ? read_end.get() : Inheritable(k.standard[0], copies[0]);
    startup.hStdOutput = Inheritable(k.standard[1], copies[1]);
    startup.hStdError = Inheritable(k.standard[2], copies[2]);
  }
  std::vector<BYTE> crt_files;
  if (read_end) crt_files = CrtFilesWithInput(startup, read_end.get());
  if (!crt_files.empty()) {
    startup.cbReserved2 = static_cast<WORD>(crt_files.size());
    startup.lpReserved2 = crt_files.data();
  }
  std::wstring line = k.command_line;
  std::vector<wchar_t> environment = k.environment;
  PROCESS_INFORMATION process{};
  // A program inherits the error mode, and this process set its own (no dialogs): the program
  // gets the launcher's, the system's default through a flag, any other set for the moment.
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  const UINT own_mode = GetErrorMode();
  const bool swap_mode = own_mode != k.error_mode && k.error_mode != 0;
  if (own_mode != k.error_mode && k.error_mode == 0) flags |= CREATE_DEFAULT_ERROR_MODE;
  if (swap_mode) SetErrorMode(k.error_mode);
  // Left to the program from before it starts.
  std::shared_ptr<const void> waiting = WaitingForProgram();
  // Tied to this process before it runs a single instruction: started suspended, put in the job.
  HANDLE tie = ProgramTie();
  if (tie != nullptr) flags |= CREATE_SUSPENDED;
  BOOL started = FALSE;
  DWORD error = 0;
  {
    const NativeSystemFolder native;
    started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                             k.directory.empty() ? nullptr : k.directory.c_str(), &startup, &process);
    error = GetLastError();
  }
  if (swap_mode) SetErrorMode(own_mode);
  read_end.Reset();
  if (!started) {
    child.error = ErrnoOf(error);
    return child;
  }
  // Where it cannot be put in the job (a job of the launcher's that allows none inside it, on
  // Windows before 8), it runs untied.
  if (tie != nullptr) {
    AssignProcessToJobObject(tie, process.hProcess);
    ResumeThread(process.hThread);
  }
  CloseHandle(process.hThread);
  child.watch = std::make_shared<HandOnWatch>(HandOnWatch{.waiting = std::move(waiting)});
  // The process handle stays open until this process ends: it keeps the id the program's, so
  // WaitForHandOn can open it by id.
  child.id = process.dwProcessId;
  child.input = std::move(write_end);
  return child;
}

bool FeedStdInLines(const ProcessLaunch& launch, HandOnChild& child, const LineTextOut& out,
                    const LineTextOut& received) {
  OwnedHandle input = std::move(child.input);
  return ReadStdInLinesFeeding(
      launch.start,
      [&input](std::string_view bytes) {
        if (input && WriteAllToHandle(input.get(), bytes)) return true;
        input.Reset();  // the program sees the end of its input
        return false;
      },
      out, received);
}

ProgramEnd WaitForHandOn(const HandOnChild& child) {
  ProgramEnd end;
  if (child.id <= 0) return end;
  OwnedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                  static_cast<DWORD>(child.id)));
  if (!process) return end;
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.get(), &code)) end.exit_code = static_cast<int>(code);
  // The program has ended: the console's keys are this process's again.
  if (child.watch) child.watch->waiting.reset();
  return end;
}

// A process cannot be replaced here: the caller starts the program and waits for it.
int ReplaceWithHandOn(const ProcessLaunch&, const std::string&, HandOnArgv0) { return ENOSYS; }

// At once, as EndProcessNow: no DLL's detach code runs, which could wait on a reader's lock.
void EndAsProgramEnded(const ProgramEnd& end) {
  EndProcessNow(end.exit_code);
}

void WriteStdErrLine(const ProcessLaunch&, const std::string& line) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  const std::string bytes = line + "\r\n";
  DWORD written = 0;
  WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace platform
