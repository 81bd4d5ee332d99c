#include "platform/file_part.h"

#include <windows.h>

#include <new>

#include "platform/owned_handle_win32.h"
#include "platform/win32_handles.h"

namespace platform {
namespace {

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

FileRead ReadFilePart(const std::string& path, uint64_t offset, size_t max_bytes, std::string& bytes) try {
  bytes.clear();
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileRead::kNotAFile;
  const OwnedHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Missing(GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return FileRead::kNotAFile;
  LARGE_INTEGER size {};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return FileRead::kFailed;
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  if (offset >= total) return FileRead::kRead;
  if (total - offset < max_bytes) max_bytes = static_cast<size_t>(total - offset);
  bytes.resize(max_bytes);
  size_t got = 0;
  while (got < max_bytes) {
    OVERLAPPED at {};
    const uint64_t from = offset + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const size_t left = max_bytes - got;
    const DWORD ask = left < (DWORD{1} << 30) ? static_cast<DWORD>(left) : (DWORD{1} << 30);
    DWORD n = 0;
    if (!ReadFile(file.get(), bytes.data() + got, ask, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      bytes.clear();
      return FileRead::kFailed;
    }
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return FileRead::kRead;
} catch (const std::bad_alloc&) {
  bytes.clear();
  return FileRead::kFailed;
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0 ||
      bytes.size() > (DWORD{1} << 30)) {
    return false;
  }
  // Append access alone: each write goes to the end, whoever else writes there.
  const OwnedHandle file(CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
