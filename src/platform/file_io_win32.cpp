#include "platform/file_io.h"

#include <atomic>
#include <climits>
#include <new>
#include <windows.h>

#include "platform/atomic_file.h"
#include "platform/owned_handle_win32.h"
#include "platform/win32_handles.h"
#include "text/extract_file_path.h"

namespace platform {
namespace {

// The largest piece handed to one WriteFile or ReadFile call.
constexpr DWORD kPiece = DWORD{1} << 24;

bool Missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

}  // namespace

// Names are UTF-8 (see WidePath), where no byte of a longer character is a separator.
std::string DirectoryOf(const std::string& path) {
  return text::ExtractFilePath(path, [](unsigned char) { return false; });
}

std::wstring WideFromUtf8(std::string_view text) try {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), units);
  return wide;
} catch (const std::bad_alloc&) {
  return {};
}

namespace {

// The system folder as Windows names it, and the name under which a WOW64 process reaches that
// folder itself (its own "System32" being redirected to the 32-bit one); empty elsewhere.
struct SystemFolderNames {
  std::wstring named;   // C:\Windows\System32
  std::wstring native;  // C:\Windows\Sysnative
};

const SystemFolderNames& Wow64SystemFolder() {
  // Fixed for the life of the process: looked up once.
  static const SystemFolderNames names = []() -> SystemFolderNames {
    try {
      BOOL wow64 = FALSE;
      if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return {};
      wchar_t windows[MAX_PATH + 1] = {};
      const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
      if (n == 0 || n > MAX_PATH) return {};
      std::wstring base(windows, n);
      if (!base.ends_with(L'\\')) base += L'\\';
      return {base + L"System32", base + L"Sysnative"};
    } catch (const std::bad_alloc&) {
      return {};
    }
  }();
  return names;
}

// An absolute path in System32 (any case), for a WOW64 process, through Sysnative.
std::wstring NativeSystemPath(std::wstring wide) {
  const SystemFolderNames& names = Wow64SystemFolder();
  const size_t n = names.named.size();
  if (n == 0 || wide.size() < n || (wide.size() > n && wide[n] != L'\\' && wide[n] != L'/')) return wide;
  if (CompareStringOrdinal(wide.c_str(), static_cast<int>(n), names.named.c_str(), static_cast<int>(n), TRUE) !=
      CSTR_EQUAL) {
    return wide;
  }
  return names.native + wide.substr(n);
}

}  // namespace

std::wstring WidePathAsNamed(std::string_view path) try {
  std::wstring wide = WideFromUtf8(path);
  // The plain form ends at MAX_PATH (a folder's at 12 less); the \\?\ form takes a full
  // path only, with nothing resolved.
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return wide;
  full.resize(n);
  if (full.starts_with(L"\\\\.\\")) return full;  // a device
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
} catch (const std::bad_alloc&) {
  return {};
}

std::wstring WidePath(std::string_view path) try {
  std::wstring wide = WidePathAsNamed(path);
  if (wide.starts_with(L"\\\\?\\")) return L"\\\\?\\" + NativeSystemPath(wide.substr(4));
  return NativeSystemPath(std::move(wide));
} catch (const std::bad_alloc&) {
  return {};
}

std::string Utf8FromWide(std::wstring_view text) try {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
} catch (const std::bad_alloc&) {
  return {};
}

std::optional<std::string> MakeOwnFolders(const std::string& folder) {
  if (folder.empty()) return "no folder";
  // Past the drive ("C:\") or the share ("\\server\share\"), each missing folder from the top.
  size_t start = 3;
  if (folder.size() > 2 && folder[0] == '\\' && folder[1] == '\\') {
    start = folder.find('\\', 2);
    start = start == std::string::npos ? folder.size() : folder.find('\\', start + 1);
  }
  for (size_t at = folder.find_first_of("\\/", start); at != std::string::npos; at = folder.find_first_of("\\/", at + 1)) {
    CreateDirectoryW(WidePath(folder.substr(0, at)).c_str(), nullptr);
  }
  // Wide and past MAX_PATH, as the files in it are made.
  CreateDirectoryW(WidePath(folder).c_str(), nullptr);
  // What could not be made is said where its files are tried, in the system's words.
  return std::nullopt;
}

namespace {

// The system's message for error, without its closing full stop and line break.
std::string SystemWords(DWORD error) {
  char* message = nullptr;
  const DWORD size = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string why = size > 0 && message != nullptr ? std::string(message, size) : std::string();
  if (message != nullptr) LocalFree(message);
  while (!why.empty() && (why.back() == '\r' || why.back() == '\n' || why.back() == ' ' || why.back() == '.')) why.pop_back();
  return why.empty() ? "error " + std::to_string(error) : why;
}

}  // namespace

std::optional<std::string> NewFileRefusal(const std::string& folder) {
  // As AtomicFile makes its file: a sibling under a fresh name, removed when it is closed.
  static std::atomic<unsigned> counter{0};
  const std::string temp = folder + ".tarvel-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount()) + "-probe" + std::to_string(++counter) + ".tmp";
  HANDLE file = CreateFileW(WidePath(temp).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return std::nullopt;
  }
  return SystemWords(GetLastError());
}

bool CloseNativeFile(NativeFile file) noexcept { return CloseHandle(file) != FALSE; }

bool WriteAllToHandle(HANDLE handle, std::string_view bytes, uint64_t* stored) {
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() < kPiece ? static_cast<DWORD>(bytes.size()) : kPiece;
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0) return false;
    if (stored != nullptr) *stored += written;
    bytes.remove_prefix(written);
  }
  return true;
}

namespace {

// Opens path for reading when it names a file on a disk; a folder or a device name (NUL,
// COM1, a pipe) is never read.
FileRead OpenDiskFile(const std::string& path, OwnedHandle& file) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileRead::kNotAFile;
  file = OwnedHandle(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Missing(GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  return GetFileType(file.get()) == FILE_TYPE_DISK ? FileRead::kRead : FileRead::kNotAFile;
}

// Appends up to count bytes of file to bytes; false on a read error.
bool ReadUpTo(HANDLE file, std::string& bytes, size_t count) {
  char block[65536];
  while (count > 0) {
    DWORD n = 0;
    const DWORD ask = count < sizeof block ? static_cast<DWORD>(count) : DWORD{sizeof block};
    if (!ReadFile(file, block, ask, &n, nullptr)) return false;
    if (n == 0) return true;
    bytes.append(block, n);
    count -= n;
  }
  return true;
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::string& bytes, size_t max_bytes) try {
  bytes.clear();
  OwnedHandle file;
  const FileRead opened = OpenDiskFile(path, file);
  if (opened != FileRead::kRead) return opened;
  LARGE_INTEGER size {};
  const bool sized = GetFileSizeEx(file.get(), &size) && size.QuadPart > 0;
  if (sized && static_cast<uint64_t>(size.QuadPart) > max_bytes) return FileRead::kTooLarge;
  if (sized) bytes.reserve(static_cast<size_t>(size.QuadPart));
  if (!ReadUpTo(file.get(), bytes, max_bytes == SIZE_MAX ? SIZE_MAX : max_bytes + 1)) {
    bytes.clear();
    return FileRead::kFailed;
  }
  if (bytes.size() > max_bytes) {
    bytes.clear();
    bytes.shrink_to_fit();
    return FileRead::kTooLarge;
  }
  return FileRead::kRead;
} catch (const std::bad_alloc&) {
  bytes.clear();
  bytes.shrink_to_fit();
  return FileRead::kFailed;
}

FileRead ReadFileStart(const std::string& path, std::string& bytes, size_t max_bytes) try {
  bytes.clear();
  OwnedHandle file;
  const FileRead opened = OpenDiskFile(path, file);
  if (opened != FileRead::kRead) return opened;
  if (!ReadUpTo(file.get(), bytes, max_bytes)) {
    bytes.clear();
    return FileRead::kFailed;
  }
  return FileRead::kRead;
} catch (const std::bad_alloc&) {
  bytes.clear();
  return FileRead::kFailed;
}

bool FileModifiedTime(const std::string& path, int64_t& nanoseconds) {
  WIN32_FILE_ATTRIBUTE_DATA data {};
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return false;
  // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970.
  const uint64_t ticks = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  nanoseconds = (static_cast<int64_t>(ticks) - INT64_C(116444736000000000)) * 100;
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  return file.Write(bytes) && file.Commit();
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  // A file we may not write stays as it is, as it would for a plain write.
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  AtomicFile file(path);
  return file.Write(bytes) && file.Commit(/*durable=*/true);
}

std::string WhyNotReplaced(const std::string& path) {
  const DWORD failed = GetLastError();
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return SystemWords(ERROR_ACCESS_DENIED);
  }
  if (std::optional<std::string> refused = NewFileRefusal(DirectoryOf(path))) return *refused;
  return SystemWords(failed != ERROR_SUCCESS ? failed : ERROR_WRITE_FAULT);
}

}  // namespace platform
