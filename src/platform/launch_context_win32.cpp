/*
 * Takes a snapshot of how a Windows process was launched and later turns it into text and a
 * command for cmd. CaptureLaunchContext copies the start-up data, handles, directory, token and
 * parent facts into a LaunchContext that is const from then on. LaunchContextLines formats it,
 * adds host, system and program facts read at the time of the call, and compares the received
 * parameters with two other ways of splitting the command line. LaunchCommandForShell replays
 * cmd's search to learn whether the first word of the raw line leads back to this program.
 */
#include "platform/launch_context.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/environment.h"

#include "platform/launch_capture_win32.h"
#include "platform/owned_handle_win32.h"
#include "platform/process_start.h"
#include "platform/win32_handles.h"
#include "text/shell_quote.h"
#include "text/windows_splits.h"

namespace platform {

// The initial values double as the text shown when a query fails, which is why the capture
// functions can simply return early.
struct LaunchContext {
  std::string directory;
  std::string user = "unknown";
  std::string elevation = "unknown";
  std::string integrity = "unknown";
  DWORD parent_pid = 0;
  // While this is false, parent_pid and the other parent fields carry no meaning and the line says
  // "Parent: unknown".
  bool parent_known = false;
  bool parent_ended = false;
  // Stays empty for a parent that has ended or could not be asked; parent_ended tells the two
  // apart.
  std::string parent_program;
  std::string show_command = "default";
  std::string title;
  bool title_is_link = false;
  bool title_is_app_id = false;
  std::string desktop;
  // Input, output and error, in the order of StartSources::standard; LaunchContextLines labels
  // them by index.
  std::string handles[3];
  std::string console;
  UINT ansi = 0, oem = 0;
  std::wstring wide_command_line;  // the line as the system holds it, which CommandLineToArgvW reads
};

namespace {

// The index is the numeric value of the SW_ constant, 0 to 11, so the order of the table must not
// change: 7 gives "SW_SHOWMINNOACTIVE". A larger value gives null, and the caller prints the
// number.
const char* ShowCommandName(WORD show) {
  static const char* const kNames[] = {"SW_HIDE",        "SW_SHOWNORMAL",    "SW_SHOWMINIMIZED", "SW_SHOWMAXIMIZED",
                                       "SW_SHOWNOACTIVATE", "SW_SHOW",       "SW_MINIMIZE",      "SW_SHOWMINNOACTIVE",
                                       "SW_SHOWNA",      "SW_RESTORE",       "SW_SHOWDEFAULT",   "SW_FORCEMINIMIZE"};
  return show < sizeof kNames / sizeof kNames[0] ? kNames[show] : nullptr;
}

// Returns the path of an open file, or empty when the system gives none, in which case
// DescribeHandle says just "file".
std::string FinalPath(HANDLE handle) {
  std::string path(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The result has two meanings: below the buffer size it is the length written, otherwise the
    // size needed. The path can grow between two calls, hence a few attempts instead of a single
    // retry.
    const DWORD n = GetFinalPathNameByHandleA(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      // The \\?\ prefix says nothing a person needs.
      if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + path.substr(8);
      // This shorter prefix also begins the UNC form, so that one is tested first. A path \\?\C:\a
      // becomes C:\a, and \\?\UNC\server\share becomes \\server\share.
      if (path.starts_with("\\\\?\\")) return path.substr(4);
      return path;
    }
    path.resize(n + 1);
  }
  return {};
}

// Null and INVALID_HANDLE_VALUE are sorted out first, as both stand for "no handle" and have no
// type to ask for.
std::string DescribeHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      const std::string path = FinalPath(handle);
      return path.empty() ? "file" : "file " + path;
    }
    case FILE_TYPE_PIPE:
      return "pipe";
    case FILE_TYPE_CHAR: {
      DWORD mode = 0;
      // Consoles and other character devices such as NUL share one file type; GetConsoleMode
      // succeeds for a console alone.
      return GetConsoleMode(handle, &mode) ? "console" : "device";
    }
    default:
      // GetFileType gives the same value for an unknown type and for a failure, so the last error
      // has to decide. It must be read before another call can change it.
      return GetLastError() == NO_ERROR ? "unknown" : "none (not a usable handle)";
  }
}

// Reads three independent facts from the process token. One that cannot be had keeps its "unknown"
// and does not stop the others, except that without a token all three stay so.
void CaptureToken(LaunchContext& c) {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return;
  const OwnedHandle owner(opened);
  HANDLE token = owner.get();
  DWORD size = 0;
  // Called without a buffer to learn the size; this call is expected to fail and leave the size
  // needed in size.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    // The SID lies inside buffer, so buffer must stay alive and unchanged until the lookup is
    // done.
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    char name[256] = {}, domain[256] = {};
    DWORD name_size = sizeof name, domain_size = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
      c.user = domain[0] != '\0' ? std::string(domain) + "\\" + name : std::string(name);
    }
  }
  TOKEN_ELEVATION elevation{};
  if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) {
    c.elevation = elevation.TokenIsElevated ? "elevated" : "not elevated";
  }
  size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  std::string label(size, '\0');
  if (size > 0 && GetTokenInformation(token, TokenIntegrityLevel, label.data(), size, &size)) {
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    // The integrity level is the last sub-authority of the label's SID, so its index is the count
    // less one.
    const DWORD level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
    // Tested from the highest down, so a value between two levels counts as the lower one: 0x2000
    // is "medium", 0x2100 "medium plus", and 0x2800 still "medium plus".
    c.integrity = level >= SECURITY_MANDATORY_SYSTEM_RID          ? "system"
                  : level >= SECURITY_MANDATORY_HIGH_RID          ? "high"
                  : level >= SECURITY_MANDATORY_MEDIUM_RID + 0x100 ? "medium plus"
                  : level >= SECURITY_MANDATORY_MEDIUM_RID        ? "medium"
                  : level >= SECURITY_MANDATORY_LOW_RID           ? "low"
                                                                  : "untrusted";
  }
}

// The parent's id from the process's basic information, which costs one call, not a list of
// every process.
void CaptureParent(LaunchContext& c) {
  // Must match the layout the system writes for this query. The status is declared pointer-sized
  // so that the padding after it in a 64-bit process is covered and the later fields fall in
  // place.
  struct BasicInformation {
    LONG_PTR exit_status;
    PVOID peb;
    ULONG_PTR affinity;
    LONG_PTR priority;
    ULONG_PTR pid;
    ULONG_PTR parent_pid;
  } info{};
  using Query = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto query = ntdll ? reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))
                     : nullptr;
  // Information class 0 is the basic information, and a status of 0 means success. On failure
  // parent_known stays false and nothing else is filled in.
  if (query == nullptr || query(GetCurrentProcess(), 0, &info, sizeof info, nullptr) != 0) return;
  c.parent_known = true;
  c.parent_pid = static_cast<DWORD>(info.parent_pid);
  const OwnedHandle parent(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, c.parent_pid));
  if (!parent) {
    // Other errors, such as denied access, leave parent_ended false: the parent may well be
    // running, and its program is then reported as unknown.
    c.parent_ended = GetLastError() == ERROR_INVALID_PARAMETER;  // no process has the id
    return;
  }
  // An ended process stays to be asked while anyone holds a handle to it; and the system gives
  // an ended process's id to a new one: a process started after this one holds the id now.
  DWORD exit_code = 0;
  // Three outcomes follow: an exit code shows that the parent has ended, a start time later than
  // this process's shows that the id was reused, and otherwise the program's path is read.
  FILETIME parent_start{}, own_start{}, unused{};
  if (GetExitCodeProcess(parent.get(), &exit_code) && exit_code != STILL_ACTIVE) {
    c.parent_ended = true;
  } else if (GetProcessTimes(parent.get(), &parent_start, &unused, &unused, &unused) &&
      GetProcessTimes(GetCurrentProcess(), &own_start, &unused, &unused, &unused) &&
      CompareFileTime(&parent_start, &own_start) > 0) {
    c.parent_ended = true;
  } else {
    char path[MAX_PATH * 4] = {};
    // On input the capacity of path, on return the length written, which is why assign can take it
    // as it is.
    DWORD size = sizeof path;
    if (QueryFullProcessImageNameA(parent.get(), 0, path, &size)) c.parent_program.assign(path, size);
  }
}

// The shell's split of the line the system holds in UTF-16, each parameter in the ANSI code
// page as the report's other text: a double-byte character whose second byte is 0x5C is one
// character there, never a backslash.
std::vector<std::string> ShellSplit(const std::wstring& line) {
  // The splitter works on bytes, and in UTF-8 the byte 0x5C occurs as a backslash alone. The
  // conversion to the ANSI code page therefore has to come after the split, not before.
  std::vector<std::string> args = text::SplitLikeShell(Utf8FromWide(line));
  for (std::string& arg : args) {
    const std::wstring wide = WideFromUtf8(arg);
    // The first call measures and the second writes. An empty parameter measures 0 and stays an
    // empty string, so the number of parameters does not change.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    arg.assign(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), arg.data(), n, nullptr, nullptr);
  }
  return args;
}

// Adds one line when both lists agree and otherwise a headline followed by the numbered
// parameters. Two differing lists with one element cut give "Shell split: 1 parameter, unlike
// Params" and then "Shell split 1: ...".
void AppendSplit(std::vector<std::string>& lines, const std::string& label, const std::vector<std::string>& argv,
                 const std::vector<std::string>& params) {
  // The program itself is left out of the comparison on both sides. An empty vector has no first
  // element to skip, so begin is set to its end.
  const std::vector<std::string> cut(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());
  const std::vector<std::string> ours(params.empty() ? params.end() : params.begin() + 1, params.end());
  if (cut == ours) {
    lines.push_back(label + ": same as Params");
    return;
  }
  lines.push_back(label + ": " + std::to_string(cut.size()) + (cut.size() == 1 ? " parameter" : " parameters") +
                  ", unlike Params");
  for (size_t i = 0; i < cut.size(); ++i) lines.push_back(label + " " + std::to_string(i + 1) + ": " + cut[i]);
}

std::string SystemLine() {
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  std::string line = "System: Windows";
  // RtlGetVersion is used because GetVersionEx answers according to the program's manifest. It is
  // looked up at run time, and if it is absent or fails the line goes on without a version.
  if (auto get = ntdll ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                       : nullptr) {
    OSVERSIONINFOW version{};
    // The system reads this size to know which form of the structure it is given, so it must be
    // set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    if (get(&version) == 0) {
      line += " " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
              std::to_string(version.dwBuildNumber);
    }
  }
  SYSTEM_INFO info{};
  // Unlike GetSystemInfo, this names the machine's real architecture to a 32-bit program under
  // WOW64 too.
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: line += " x64"; break;
    case PROCESSOR_ARCHITECTURE_ARM64: line += " ARM64"; break;
    case PROCESSOR_ARCHITECTURE_INTEL: line += " x86"; break;
    default: break;
  }
  using WineVersion = const char*(CDECL*)();
  // Wine's ntdll exports this function and Windows' own does not, so its presence is the test.
  if (auto wine = ntdll ? reinterpret_cast<WineVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                        : nullptr) {
    line += std::string(" (Wine ") + wine() + ")";
  }
  return line;
}

// Serves both the program's machine and the system's; a value without a case of its own is printed
// as a number rather than hidden.
std::string MachineName(USHORT machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_I386: return "32-bit";
    case IMAGE_FILE_MACHINE_AMD64: return "64-bit";
    case IMAGE_FILE_MACHINE_ARM64: return "64-bit ARM";
    default: return "machine " + std::to_string(machine);
  }
}

// Which kind of program this is, as Windows tells it from the PE header (the machine, and the
// subsystem that decides about a console), and what it runs on: a 32-bit program on 64-bit
// Windows runs under WOW64, which hands it an environment of its own.
std::string ProgramLine() {
  // The module handle of the program is the address where its image is mapped, so the PE headers
  // can be read from memory without opening the file.
  const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
  const auto* header =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  USHORT process = IMAGE_FILE_MACHINE_UNKNOWN;  // stays so unless the process runs under WOW64
  // Starts as the program's own machine, which is what gets printed when neither query below has
  // anything to report.
  USHORT native = header->FileHeader.Machine;
  using Wow64Machines = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto machines = kernel ? reinterpret_cast<Wow64Machines>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process2")))
                         : nullptr;
  // IsWow64Process2 is looked up at run time because older Windows lacks it, and a direct import
  // would keep the program from starting there.
  if (machines == nullptr || !machines(GetCurrentProcess(), &process, &native)) {
    // Before Windows 10 only an x86 program on x64 Windows runs under WOW64.
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
      process = IMAGE_FILE_MACHINE_I386;
      native = IMAGE_FILE_MACHINE_AMD64;
    }
  }
  const WORD subsystem = header->OptionalHeader.Subsystem;
  // An x86 GUI program on x64 Windows reads "Program: 32-bit GUI program on 64-bit Windows
  // (WOW64)"; a process value still at UNKNOWN leaves the last part out.
  return "Program: " + MachineName(header->FileHeader.Machine) +
         (subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI   ? " GUI program"
          : subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI ? " console program"
                                                     : " program of subsystem " + std::to_string(subsystem)) +
         " on " + MachineName(native) + " Windows" + (process != IMAGE_FILE_MACHINE_UNKNOWN ? " (WOW64)" : "");
}

}  // namespace

// Combines the values already read in sources with direct queries. Parts that fail keep the
// defaults of LaunchContext, so a context is returned even if several queries fail.
std::shared_ptr<const LaunchContext> CaptureLaunchContext(const StartSources& sources) {
  auto context = std::make_shared<LaunchContext>();
  LaunchContext& c = *context;
  // The title and desktop in the ANSI code page, as the system converts them.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  // wShowWindow has a meaning only with this flag; without it show_command remains "default". A
  // value outside the table is kept as a number.
  if (startup.dwFlags & STARTF_USESHOWWINDOW) {
    const char* name = ShowCommandName(startup.wShowWindow);
    c.show_command = name != nullptr ? name : std::to_string(startup.wShowWindow);
  }
  if (startup.lpTitle != nullptr) c.title = startup.lpTitle;
  // These two flags change what the title is: the path of a shortcut or an application id instead
  // of a window title.
  c.title_is_link = (startup.dwFlags & STARTF_TITLEISLINKNAME) != 0;
  c.title_is_app_id = (startup.dwFlags & STARTF_TITLEISAPPID) != 0;
  if (startup.lpDesktop != nullptr) c.desktop = startup.lpDesktop;

  // Uses the handles received at the start, not those in force now, which the program may have
  // replaced.
  for (int i = 0; i < 3; ++i) c.handles[i] = DescribeHandle(sources.standard[i]);
  c.console = GetConsoleWindow() != nullptr ? "attached" : "none";

  std::string folder(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Returns the length when the path fits and the needed size, terminator included, when it does
    // not. The directory can change between two calls, hence the repeated tries; if none succeeds,
    // directory stays empty and is shown as unreadable.
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data());
    if (n == 0) break;
    if (n < folder.size()) {
      c.directory = folder.substr(0, n);
      break;
    }
    folder.resize(n);
  }

  CaptureToken(c);
  CaptureParent(c);
  c.ansi = GetACP();
  c.oem = GetOEMCP();

  // Kept in UTF-16 because ShellSplit runs later, when the lines are asked for, and needs the line
  // before its conversion to the ANSI code page.
  c.wide_command_line = sources.command_line;
  return context;
}

// The result is empty without a context. Unlike the captured part, the host name, system, program
// and both splits are worked out anew at each call.
std::vector<std::string> LaunchContextLines(const ProcessLaunch& launch) {
  std::vector<std::string> lines;
  if (!launch.context) return lines;
  const LaunchContext& c = *launch.context;
  lines.push_back("Directory: " + (c.directory.empty() ? std::string("cannot be read") : c.directory));
  lines.push_back("User: " + c.user + ", " + c.elevation + ", integrity " + c.integrity);
  // parent_known is tested first, then parent_ended, then the missing program, so each wording is
  // reached just when the earlier ones do not apply.
  lines.push_back(c.parent_known ? "Parent: pid " + std::to_string(c.parent_pid) + ", " +
                                       (c.parent_ended             ? std::string("ended")
                                        : c.parent_program.empty() ? std::string("program unknown (gone or not ours to ask)")
                                                                   : c.parent_program)
                                 : std::string("Parent: unknown"));
  lines.push_back("Show command: " + c.show_command);
  std::string title = "Startup title: " + (c.title.empty() ? std::string("none") : c.title);
  if (c.title_is_link) title += " (names a shortcut)";
  if (c.title_is_app_id) title += " (names an application id)";
  lines.push_back(title);
  lines.push_back("Desktop: " + (c.desktop.empty() ? std::string("none given") : c.desktop));
  lines.push_back("Handle input: " + c.handles[0]);
  lines.push_back("Handle output: " + c.handles[1]);
  lines.push_back("Handle error: " + c.handles[2]);
  lines.push_back("Console: " + c.console);
  lines.push_back("Code pages: ANSI " + std::to_string(c.ansi) + ", OEM " + std::to_string(c.oem));
  char host[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof host;
  lines.push_back("Host: " + std::string(GetComputerNameA(host, &size) ? host : "unknown"));
  lines.push_back(SystemLine());
  lines.push_back(ProgramLine());
  const ProcessStart& start = launch.start;
  // The raw line is in the ANSI code page, so the splitter is told which bytes lead a double-byte
  // character; otherwise a second byte equal to a backslash would be read as one.
  AppendSplit(lines, "C run-time split",
              text::SplitLikeCRuntime(start.raw_command_line, [](unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }),
              start.params);
  AppendSplit(lines, "Shell split", ShellSplit(c.wide_command_line), start.params);
  return lines;
}

std::string LaunchDirectory(const ProcessLaunch& launch) { return launch.context ? launch.context->directory : std::string(); }

std::string LaunchParentProgram(const ProcessLaunch& launch) {
  return !launch.context || launch.context->parent_ended ? std::string() : launch.context->parent_program;
}

std::string LaunchTerminal(const ProcessLaunch& launch) {
  return launch.context && launch.context->console == "attached" ? "console" : std::string();
}

namespace {

// Gives an empty string for empty input, for text longer than an int can count, and for a failed
// conversion; IdentityOf treats an empty path as no file.
std::wstring WideOfAnsi(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  // One wide character per byte is enough room, as no character takes more UTF-16 units than it
  // has bytes; the final resize cuts the rest.
  std::wstring wide(static_cast<size_t>(length), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), length);
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

// Volume serial number and file index together name a file whatever path led to it, so different
// spellings and hard links compare equal.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file a name leads to (not a folder); nullopt when none can be opened there.
std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  // Asks for attributes alone and shares everything, so a program that is running or open
  // elsewhere can still be identified. The backup flag lets folders open too; they are turned away
  // below by their attribute.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info {};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Drops empty items and strips one pair of surrounding quotes: C:\a;;"C:\b c" gives C:\a and C:\b
// c.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  size_t begin = 0;
  // "<=" lets the loop handle the end of the text once; min makes end the size there, so begin
  // becomes size + 1 and the loop stops.
  while (begin <= list.size()) {
    const size_t end = std::min(list.find(';', begin), list.size());
    std::string item(list.substr(begin, end - begin));
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    if (!item.empty()) items.push_back(std::move(item));
    begin = end + 1;
  }
  return items;
}

// Whether cmd, in directory with the launch's PATH and PATHEXT, runs this very program by word:
// the current folder first, then PATH's folders, a name without an extension with each of
// PATHEXT's; the first file found is the one cmd runs.
bool CmdFindsThisProgram(std::string_view word, const std::string& directory, const ProcessStart& start) {
  std::string name(word);
  // Removes the opening quote and, if present, the closing one: "a b" in quotes has five
  // characters, of which three are kept from index 1. A lone quote leaves nothing and is answered
  // with false.
  if (!name.empty() && name.front() == '"') name = name.substr(1, name.size() > 1 && name.back() == '"' ? name.size() - 2 : std::string::npos);
  if (name.empty()) return false;
  std::wstring self(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  // A length equal to the buffer size means that the path was cut off, and a cut path could
  // identify the wrong file.
  if (length == 0 || length >= self.size()) return false;
  self.resize(length);
  const std::optional<FileIdentity> own = IdentityOf(self);
  if (!own) return false;
  const auto folder_of = [](std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
  };
  std::vector<std::string> candidates;
  // A name with a separator or drive is not searched for along PATH and gives a single candidate:
  // bin\tarvel in C:\x becomes C:\x\bin\tarvel.
  if (name.find_first_of("\\/:") != std::string::npos) {
    const bool absolute = name.starts_with("\\\\") || (name.size() > 1 && name[1] == ':');
    candidates.push_back(absolute ? name : folder_of(directory) + name);
  } else {
    candidates.push_back(folder_of(directory) + name);
    const std::optional<std::string> path = EnvironmentValue(start.environment, "PATH");
    for (const std::string& folder : SplitList(path.value_or(""))) candidates.push_back(folder_of(folder) + name);
  }
  // The dot must come after the last separator, so in a.b\tarvel the name has no extension
  // although its folder has a dot.
  const size_t last = name.find_last_of("\\/:");
  const bool has_extension = name.find('.', last == std::string::npos ? 0 : last + 1) != std::string::npos;
  // The one empty extension means "the name as it stands". For a name without an extension the
  // list is replaced, not extended, so the bare name is not tried.
  std::vector<std::string> extensions{""};
  if (!has_extension) {
    const std::optional<std::string> listed = EnvironmentValue(start.environment, "PATHEXT");
    extensions = SplitList(listed.value_or(".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"));
  }
  // All extensions are tried in one folder before the next folder, and the first file found
  // decides. A tarvel.bat in the directory therefore gives false even if PATH would later lead to
  // this program.
  for (const std::string& candidate : candidates) {
    for (const std::string& extension : extensions) {
      if (const std::optional<FileIdentity> found = IdentityOf(WideOfAnsi(candidate + extension))) return *found == *own;
    }
  }
  return false;
}

}  // namespace

// Windows has no launcher that names a desktop entry.
std::vector<std::string> LaunchDesktopEntryLines(const ProcessLaunch&) { return {}; }

// The raw line is passed on unsplit, so its quoting stays as received. The last argument tells
// CmdCommand whether the line's own first word would start this program again; params[0] is given
// along as the program, or empty text when there are no parameters.
std::string LaunchCommandForShell(const ProcessLaunch& launch) {
  const std::string directory = LaunchDirectory(launch);
  const std::string& raw = launch.start.raw_command_line;
  const std::string program = launch.start.params.empty() ? std::string() : launch.start.params[0];
  return text::CmdCommand(directory, raw, program, CmdFindsThisProgram(text::CmdProgramWord(raw), directory, launch.start));
}

}  // namespace platform
