/*
 * Copies the ANSI environment block into one CR LF text, and looks up single variables through a
 * buffer that grows to fit.
 */
#include "platform/environment.h"

#include <cstring>
#include <memory>
#include <windows.h>

#include "text/line_end.h"

namespace platform {

std::string EnvironmentText(std::vector<size_t>& value_breaks) {
  std::string text;
  // The ANSI block: entries as the system converts them, "=C:=C:\..." ones included.
  struct FreeBlock {
    void operator()(char* block) const { FreeEnvironmentStringsA(block); }
  };
  const std::unique_ptr<char, FreeBlock> owned(GetEnvironmentStringsA());
  const char* block = owned.get();
  if (block == nullptr) return text;
  size_t size = 0;
  // Entries lie back to back, each ended by a NUL, and an empty entry ends the block. The 2 makes
  // room for CR LF.
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) size += std::strlen(entry) + 2;
  text.reserve(size);
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    text::NoteValueBreaks(entry, text.size(), value_breaks);
    text += entry;
    text += text::kCrLf;
  }
  return text;
}

std::optional<std::string> EnvironmentValue(const char* name) {
  std::string value(MAX_PATH, '\0');
  for (;;) {
    // A return of 0 can mean an empty value or an unset variable; clearing the error first keeps a
    // stale one from deciding which.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small: n is the size needed, its NUL included.
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    // The loop asks again, since the value may have grown between the calls.
    value.resize(n);
  }
}

}  // namespace platform
