#include "platform/spill_store_system.h"

#include <atomic>
#include <windows.h>

#include "platform/owned_handle_win32.h"
#include "platform/win32_handles.h"

namespace platform {
// Opened by no one else (no sharing) and removed by the system when its last handle closes.
OwnedFile CreateUnreachableFile(const std::string& folder) {
  std::string where = folder;
  if (where.empty()) {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, path);
    if (n == 0 || n > MAX_PATH) return {};
    where = Utf8FromWide(std::wstring_view(path, n));
  }
  if (!where.empty() && where.back() != '\\' && where.back() != '/') where += '\\';
  // Shared by every thread that spills.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = where + ".tarvel-spill-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount()) + "-" + std::to_string(++counter) + ".tmp";
    HANDLE file = CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return OwnedFile(file);
    if (GetLastError() != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

bool AppendToFile(NativeFile file, std::string_view bytes) { return WriteAllToHandle(file, bytes); }

bool TruncateFile(NativeFile file, uint64_t size) {
  LARGE_INTEGER to {};
  to.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool ReadFileAt(NativeFile file, uint64_t offset, char* into, size_t n) {
  while (n > 0) {
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : DWORD{1} << 30;
    DWORD got = 0;
    if (!ReadFile(file, into, want, &got, &at) || got == 0) return false;
    into += got;
    n -= got;
    offset += got;
  }
  return true;
}

// The view keeps its own handle of the section; the file itself lives on while the section
// does, also after the store has closed its handle.
std::shared_ptr<const void> MapFile(NativeFile file, size_t size, const char** data) {
  static const char kNothing = 0;
  if (size == 0) {
    *data = &kNothing;
    return std::shared_ptr<const void>(&kNothing, [](const void*) {});
  }
  const OwnedHandle section(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!section) return {};
  void* view = MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, size);
  if (view == nullptr) return {};
  *data = static_cast<const char*>(view);
  try {
    return std::shared_ptr<const void>(view, FileMapping{view, size});
  } catch (...) {
    UnmapViewOfFile(view);
    return {};
  }
}

void FileMapping::operator()(const void*) const { UnmapViewOfFile(base); }

size_t PageSize() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}

// Unlocking pages that are not locked takes them out of the working set.
void DropResidentPages(void* first, size_t n) { VirtualUnlock(first, n); }

}  // namespace platform
