#include "platform/settings_store.h"

#include <string>
#include <windows.h>

#include "platform/file_io.h"
#include "platform/win32_handles.h"

namespace platform {
namespace {

// The attributes a replacement must carry over. The archive bit is the system's to set on a
// changed file; the rest belong to the file system.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

enum class Replaced { kDone, kFolderRefused, kFailed };

// Writes bytes into a new file beside path and puts it in path's place with ReplaceFile, which
// keeps the old file's security, creation time and streams; its attributes are set as well,
// since not every ReplaceFile carries them over.
Replaced ReplaceBeside(const std::string& path, std::string_view bytes, DWORD attributes) {
  static unsigned counter = 0;
  const std::string stem = DirectoryOf(path) + ".tarvel-" + std::to_string(GetCurrentProcessId()) + "-";
  const DWORD kept = attributes & kKeptAttributes;
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = stem + std::to_string(GetTickCount()) + "-" + std::to_string(++counter) + ".tmp";
    file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kept ? kept : FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) return Replaced::kFolderRefused;
      if (error != ERROR_FILE_EXISTS) return Replaced::kFailed;
    }
  }
  if (file == INVALID_HANDLE_VALUE) return Replaced::kFailed;
  bool ok = WriteAllToHandle(file, bytes) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (ok) {
    ok = ReplaceFileA(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                      nullptr, nullptr) ||
         MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) {
    DeleteFileA(temp.c_str());
    return Replaced::kFailed;
  }
  const DWORD now = GetFileAttributesA(path.c_str());
  if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != kept) {
    SetFileAttributesA(path.c_str(), (now & ~kKeptAttributes) | kept);
  }
  return Replaced::kDone;
}

}  // namespace

bool RewriteFileInPlace(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER old_size {};
  LARGE_INTEGER new_size {};
  new_size.QuadPart = static_cast<LONGLONG>(bytes.size());
  bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &old_size);
  // Room first: a file that has to grow is grown before a byte is changed, so a full disk
  // stops the store with the old content whole.
  if (ok && new_size.QuadPart > old_size.QuadPart) {
    ok = SetFilePointerEx(file, new_size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    if (!ok && SetFilePointerEx(file, old_size, nullptr, FILE_BEGIN)) SetEndOfFile(file);
  }
  LARGE_INTEGER start {};
  ok = ok && SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteAllToHandle(file, bytes) &&
       SetEndOfFile(file) && FlushFileBuffers(file);
  return CloseHandle(file) && ok;
}

bool StoreSettingsFile(const std::string& path, std::string_view bytes) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A new settings file is an ordinary whole-file write.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && WriteWholeFile(path, bytes);
  }
  // A file we may not write stays as it is, as it would for a plain write.
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
  switch (ReplaceBeside(path, bytes, attributes)) {
    case Replaced::kDone: return true;
    case Replaced::kFolderRefused: return RewriteFileInPlace(path, bytes);
    case Replaced::kFailed: return false;
  }
  return false;
}

}  // namespace platform
