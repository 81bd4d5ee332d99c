#include "platform/environment.h"

#include <cstring>
#include <windows.h>

#include "text/line_end.h"

namespace platform {

std::string EnvironmentText() {
  std::string text;
  // The ANSI block: entries as the system converts them, "=C:=C:\..." ones included.
  char* block = GetEnvironmentStringsA();
  if (block == nullptr) return text;
  size_t size = 0;
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) size += std::strlen(entry) + 2;
  text.reserve(size);
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    text += entry;
    text += text::kCrLf;
  }
  FreeEnvironmentStringsA(block);
  return text;
}

}  // namespace platform
