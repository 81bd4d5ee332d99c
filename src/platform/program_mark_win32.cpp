#include "platform/program_mark.h"

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/hand_on.h"
#include "platform/owned_handle_win32.h"
#include "platform/win32_handles.h"

namespace platform {
namespace {

// The file, open to read, is a PE image with a ".tarvel" section that holds kProgramMark.
bool CarriesMark(HANDLE file) {
  auto read_at = [file](void* into, DWORD n, LONGLONG offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, into, n, &got, &at) && got == n;
  };
  unsigned char dos[64] = {};
  if (!read_at(dos, sizeof dos, 0)) return false;
  DWORD pe = 0;
  std::memcpy(&pe, dos + 0x3C, sizeof pe);
  unsigned char coff[24] = {};
  if (!read_at(coff, sizeof coff, pe) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
  WORD count = 0, optional_size = 0;
  std::memcpy(&count, coff + 6, sizeof count);
  std::memcpy(&optional_size, coff + 20, sizeof optional_size);
  if (count == 0 || count > 96) return false;
  std::vector<unsigned char> table(size_t{count} * 40);
  if (!read_at(table.data(), static_cast<DWORD>(table.size()), LONGLONG{pe} + 24 + optional_size)) return false;
  constexpr size_t kMarkSize = sizeof kProgramMark;
  for (WORD i = 0; i < count; ++i) {
    const unsigned char* section = table.data() + size_t{i} * 40;
    if (std::memcmp(section, ".tarvel\0", 8) != 0) continue;
    DWORD raw_size = 0, raw_at = 0;
    std::memcpy(&raw_size, section + 16, sizeof raw_size);
    std::memcpy(&raw_at, section + 20, sizeof raw_at);
    char content[kMarkSize] = {};
    return raw_size >= kMarkSize && read_at(content, kMarkSize, raw_at) && std::memcmp(content, kProgramMark, kMarkSize) == 0;
  }
  return false;
}

}  // namespace

bool FileCarriesProgramMark(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return false;
  OwnedHandle file(CreateFileW(wide.c_str(), FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && CarriesMark(file.get());
}

}  // namespace platform
