#include "platform/environment.h"

#include <cstring>
#include <memory>
#include <windows.h>

#include "text/line_end.h"

namespace platform {

std::string EnvironmentText() {
  std::string text;
  // The ANSI block: entries as the system converts them, "=C:=C:\..." ones included.
  struct FreeBlock {
    void operator()(char* block) const { FreeEnvironmentStringsA(block); }
  };
  const std::unique_ptr<char, FreeBlock> owned(GetEnvironmentStringsA());
  const char* block = owned.get();
  if (block == nullptr) return text;
  size_t size = 0;
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) size += std::strlen(entry) + 2;
  text.reserve(size);
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    text += entry;
    text += text::kCrLf;
  }
  return text;
}

}  // namespace platform
