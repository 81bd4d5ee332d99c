#include "platform/settings_store.h"

#include <string>
#include <windows.h>

#include "platform/file_io.h"
#include "platform/owned_handle_win32.h"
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
  OwnedHandle file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temp = stem + std::to_string(GetTickCount()) + "-" + std::to_string(++counter) + ".tmp";
    file.Reset(CreateFileW(WidePath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) return Replaced::kFolderRefused;
      if (error != ERROR_FILE_EXISTS) return Replaced::kFailed;
    }
  }
  if (!file) return Replaced::kFailed;
  bool ok = WriteAllToHandle(file.get(), bytes) && FlushFileBuffers(file.get());
  ok = file.Close() && ok;
  if (ok) {
    ok = ReplaceFileW(WidePath(path).c_str(), WidePath(temp).c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) ||
         MoveFileExW(WidePath(temp).c_str(), WidePath(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) {
    DeleteFileW(WidePath(temp).c_str());
    return Replaced::kFailed;
  }
  const DWORD now = GetFileAttributesW(WidePath(path).c_str());
  if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != kept) {
    SetFileAttributesW(WidePath(path).c_str(), (now & ~kKeptAttributes) | kept);
  }
  return Replaced::kDone;
}

}  // namespace

bool RewriteFileInPlace(const std::string& path, std::string_view bytes) {
  OwnedHandle owned(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!owned) return false;
  HANDLE file = owned.get();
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
  return owned.Close() && ok;
}

bool StoreSettingsFile(const std::string& path, std::string_view bytes) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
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
