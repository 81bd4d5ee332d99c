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

FileRead ReadWholeFile(const std::string& path, std::string& bytes) try {
  bytes.clear();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileRead::kNotAFile;
  const OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Missing(GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  // A device name (NUL, COM1, a pipe) is never read.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return FileRead::kNotAFile;
  LARGE_INTEGER size {};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) bytes.reserve(static_cast<size_t>(size.QuadPart));
  char block[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), block, sizeof block, &n, nullptr)) {
      bytes.clear();
      return FileRead::kFailed;
    }
    if (n == 0) return FileRead::kRead;
    bytes.append(block, n);
  }
} catch (const std::bad_alloc&) {
  bytes.clear();
  bytes.shrink_to_fit();
  return FileRead::kFailed;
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
