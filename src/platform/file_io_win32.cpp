#include "platform/file_io.h"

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

std::string DirectoryOf(const std::string& path) {
  return text::ExtractFilePath(path, [](unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; });
}

bool WriteAllToHandle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() < kPiece ? static_cast<DWORD>(bytes.size()) : kPiece;
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

namespace {

// Opens path for reading when it names a file on a disk; a folder or a device name (NUL,
// COM1, a pipe) is never read.
FileRead OpenDiskFile(const std::string& path, OwnedHandle& file) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileRead::kNotAFile;
  file = OwnedHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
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
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  AtomicFile file(path);
  return file.Write(bytes) && file.Commit(/*durable=*/true);
}

}  // namespace platform
