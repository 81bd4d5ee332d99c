/*
 * Starts child programs with exactly chosen start-up data and manages the temporary folders and
 * files that tests work in. RunProgram sets up the pipes and the environment block, starts the
 * child, and gives up its own copies of the child's pipe ends. It then feeds input from a second
 * thread while the calling thread drains the output, and only after both are done waits for the
 * exit code. Failures come back as values: a result with started false, an empty string, an empty
 * list or false.
 */
#include "launcher_win32.h"

#include <thread>
#include <windows.h>

namespace testing_support {
namespace {

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// Only the child's end is inherited.
bool MakePipe(Pipe& pipe, bool child_reads) {
  SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) return false;
  // CreatePipe made both ends inheritable, so ours is taken back here. A child holding a copy of
  // its own input's write end would never see that input end.
  SetHandleInformation(child_reads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// One wide character per byte is always room enough; in a double-byte code page two bytes can
// become one character, so the result is cut to n. Empty text converts to 0 characters and stays
// empty.
std::wstring Ansi(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

// Resets the handle to null, so a second call, or one for a pipe that was never made, does
// nothing.
void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

LaunchResult RunProgram(const Launch& launch, unsigned long timeout_ms) {
  LaunchResult result;
  Pipe in;
  Pipe out;
  if (!MakePipe(out, false)) return result;
  if (launch.stdin_bytes && !MakePipe(in, true)) return result;

  STARTUPINFOA startup {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = launch.stdin_bytes ? in.read : nullptr;
  startup.hStdOutput = out.write;
  startup.hStdError = nullptr;
  // 0 is a real show command (SW_HIDE), so only negative values mean none.
  if (launch.show_command >= 0) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(launch.show_command);
  }
  // lpTitle points into this string, which therefore has to live until the process is created.
  std::string title = launch.title.value_or("");
  if (launch.title) startup.lpTitle = title.data();
  if (launch.title_is_link) startup.dwFlags |= STARTF_TITLEISLINKNAME;
  // A count, a flag byte per file (open, a pipe), then a handle per file.
  std::string crt_files;
  if (launch.crt_files) {
    const int count = 3;
    const unsigned char open_pipe = 0x01 | 0x08;
    const HANDLE handles[3] = {launch.stdin_bytes ? in.read : INVALID_HANDLE_VALUE, out.write, INVALID_HANDLE_VALUE};
    crt_files.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (const HANDLE handle : handles) crt_files += static_cast<char>(handle != INVALID_HANDLE_VALUE ? open_pipe : 0);
    crt_files.append(reinterpret_cast<const char*>(handles), sizeof handles);
    // With 8-byte handles the table takes 4 + 3 + 24 = 31 bytes. The pointer is taken only after
    // the last append, which could have moved the buffer.
    startup.cbReserved2 = static_cast<WORD>(crt_files.size());
    startup.lpReserved2 = reinterpret_cast<LPBYTE>(crt_files.data());
  }
  std::string block;
  // "A=1" and "B=2" become A=1\0B=2\0\0: each entry ends in a NUL and one more ends the block. An
  // empty list still needs two NULs.
  for (const std::string& entry : launch.environment) block += entry + '\0';
  block += '\0';
  if (launch.environment.empty()) block += '\0';
  std::wstring wide_block;
  for (const std::wstring& entry : launch.wide_environment) wide_block += entry + L'\0';
  wide_block += L'\0';
  if (launch.wide_environment.empty()) wide_block += L'\0';
  const bool wide_environment = !launch.wide_environment.empty();
  void* environment = wide_environment ? static_cast<void*>(wide_block.data()) : static_cast<void*>(block.data());
  // The flag must match the block passed, or UTF-16 text would be read as ANSI.
  const DWORD flags = wide_environment ? CREATE_UNICODE_ENVIRONMENT : 0;
  // A copy, because CreateProcess takes a writable buffer for the command line.
  std::string line = launch.command_line;
  PROCESS_INFORMATION process {};
  BOOL started = FALSE;
  if (launch.wide_program.empty()) {
    started = CreateProcessA(launch.program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, environment,
                             launch.current_directory.empty() ? nullptr : launch.current_directory.c_str(), &startup,
                             &process);
  } else {
    // A program whose name the ANSI code page cannot hold; the rest as CreateProcessA hands it on.
    STARTUPINFOW wide_startup {};
    wide_startup.cb = sizeof wide_startup;
    // No title is set here, so the flag that calls the title a shortcut's name must go too.
    wide_startup.dwFlags = startup.dwFlags & ~DWORD{STARTF_TITLEISLINKNAME};
    wide_startup.wShowWindow = startup.wShowWindow;
    wide_startup.hStdInput = startup.hStdInput;
    wide_startup.hStdOutput = startup.hStdOutput;
    std::wstring wide_line = Ansi(launch.command_line);
    const std::wstring directory = Ansi(launch.current_directory);
    started = CreateProcessW(launch.wide_program.c_str(), wide_line.data(), nullptr, nullptr, TRUE, flags, environment,
                             directory.empty() ? nullptr : directory.c_str(), &wide_startup, &process);
  }
  CloseIfOpen(in.read);
  // While this process held a write end, the read loop below would never reach the end of the
  // output.
  CloseIfOpen(out.write);
  if (!started) {
    CloseIfOpen(in.write);
    CloseIfOpen(out.read);
    return result;
  }
  result.started = true;
  // Pipe buffers are limited: writing all input before reading could leave both sides blocked, the
  // child on its output and this process on its input.
  std::thread feeder([&] {
    if (launch.stdin_bytes) {
      const std::string& bytes = *launch.stdin_bytes;
      size_t at = 0;
      while (at < bytes.size()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(bytes.size() - at < (1u << 20) ? bytes.size() - at : (1u << 20));
        // A failed write, as when the child exits without reading everything, only ends the
        // feeding; the run goes on.
        if (!WriteFile(in.write, bytes.data() + at, piece, &written, nullptr)) break;
        at += written;
      }
    }
    // Closing the write end is what tells the child its input is over.
    CloseIfOpen(in.write);
  });
  char block_read[65536];
  DWORD n = 0;
  while (ReadFile(out.read, block_read, sizeof block_read, &n, nullptr) && n > 0) result.stdout_bytes.append(block_read, n);
  // The thread uses this function's locals by reference, so it must finish before they go.
  feeder.join();
  if (WaitForSingleObject(process.hProcess, timeout_ms) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exit_code = code;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseIfOpen(out.read);
  return result;
}

bool CanStart(const std::string& program) {
  STARTUPINFOA startup {};
  startup.cb = sizeof startup;
  std::string line = "\"" + program + "\"";
  PROCESS_INFORMATION process {};
  // Created suspended and never resumed, the program's own code doesn't get to run before it is
  // ended.
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | DETACHED_PROCESS,
                      nullptr, nullptr, &startup, &process)) {
    return false;
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

std::string MakeTempFolder() {
  char base[MAX_PATH + 1] = {};
  GetTempPathA(sizeof base, base);
  static unsigned counter = 0;
  for (;;) {
    // The process id separates concurrent test processes, the counter the calls within one. A name
    // left by an earlier run just moves on to the next number; any other error gives an empty
    // string.
    std::string folder = std::string(base) + "tarvel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++counter) + "\\";
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
}

// The folder must end in a backslash, since names are appended to it directly.
void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // Following these entries would recurse into the same folder without end, or into its
      // parent.
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolder(folder + name + "\\");
      } else {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((folder + name).c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Succeeds only on an empty folder, so the search handle is closed and the contents deleted
  // before it.
  RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  // CloseHandle stands first so that the file is closed even after a failed or short write.
  return CloseHandle(file) && whole;
}

}  // namespace testing_support
