// The probe of the hand-on tests on Windows: writes to standard output everything a launch gave
// it (the raw command line in both forms, the environment block, the current directory, the
// start-up info, the error mode, the kinds of the standard handles, standard input to its end,
// or its first line alone when PROBE_INPUT=line; from the C run-time's file 0 when
// PROBE_READ=crt) and then ends with the exit code PROBE_EXIT
// names (0 when unset). With PROBE_WAIT naming a file, it first waits until that file exists,
// so that a test decides when it ends. A GUI program, so no console is made for it.
#include <cstdlib>
#include <io.h>
#include <string>
#include <windows.h>

namespace {

std::string Utf8(const wchar_t* text, size_t n) {
  if (n == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr, nullptr);
  return out;
}

std::string Field(const std::string& name, const std::string& bytes) {
  return name + " " + std::to_string(bytes.size()) + " " + bytes + "\n";
}

std::string Kind(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: return "file";
    case FILE_TYPE_PIPE: return "pipe";
    case FILE_TYPE_CHAR: return "char";
    default: return "unknown";
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t wait_for[32768] = {};
  const DWORD wait_size = GetEnvironmentVariableW(L"PROBE_WAIT", wait_for, 32768);
  if (wait_size > 0 && wait_size < 32768) {
    while (GetFileAttributesW(wait_for) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  }
  std::string out;
  const char* line = GetCommandLineA();
  out += Field("line", line != nullptr ? line : "");
  const wchar_t* wide_line = GetCommandLineW();
  out += Field("wide line", wide_line != nullptr ? Utf8(wide_line, wcslen(wide_line)) : "");
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      out += Field("env", Utf8(entry, wcslen(entry)));
    }
    FreeEnvironmentStringsW(block);
  }
  wchar_t directory[32768] = {};
  const DWORD directory_size = GetCurrentDirectoryW(32768, directory);
  out += Field("directory", Utf8(directory, directory_size < 32768 ? directory_size : 0));
  STARTUPINFOW startup {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  out += "flags " + std::to_string(startup.dwFlags) + " show " + std::to_string(startup.wShowWindow) + "\n";
  out += "error mode " + std::to_string(GetErrorMode()) + "\n";
  out += Field("title", startup.lpTitle != nullptr ? Utf8(startup.lpTitle, wcslen(startup.lpTitle)) : "(none)");
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  out += "handles " + Kind(in) + " " + Kind(output) + " " + Kind(GetStdHandle(STD_ERROR_HANDLE)) + "\n";
  std::string input;
  if (in != nullptr && in != INVALID_HANDLE_VALUE) {
    char mode[8] = {};
    const bool one_line = GetEnvironmentVariableA("PROBE_INPUT", mode, sizeof mode) == 4 && std::string(mode) == "line";
    // The C run-time's file 0 (PROBE_READ=crt), which a table in the start-up info may name.
    char reader[8] = {};
    if (GetEnvironmentVariableA("PROBE_READ", reader, sizeof reader) == 3 && std::string(reader) == "crt") {
      in = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    }
    char block[65536];
    DWORD n = 0;
    // One line: a byte at a time, so that nothing after it is taken from the pipe.
    while (ReadFile(in, block, one_line ? 1 : sizeof block, &n, nullptr) && n > 0) {
      input.append(block, n);
      if (one_line && block[0] == '\n') break;
    }
  }
  out += Field("input", input);
  DWORD written = 0;
  for (size_t at = 0; at < out.size(); at += written) {
    if (!WriteFile(output, out.data() + at, static_cast<DWORD>(out.size() - at), &written, nullptr) || written == 0) break;
  }
  char code[32] = {};
  const DWORD code_size = GetEnvironmentVariableA("PROBE_EXIT", code, sizeof code);
  ExitProcess(code_size > 0 && code_size < sizeof code ? static_cast<UINT>(std::strtoul(code, nullptr, 10)) : 0);
}
