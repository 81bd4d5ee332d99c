#include "platform/environment.h"

#include <cstring>
#include <memory>
#include <windows.h>

namespace platform {

std::vector<std::string> ReadEnvironment() {
  std::vector<std::string> entries;
  // The ANSI block: entries as the system converts them, "=C:=C:\..." ones included.
  struct FreeBlock {
    void operator()(char* block) const { FreeEnvironmentStringsA(block); }
  };
  const std::unique_ptr<char, FreeBlock> owned(GetEnvironmentStringsA());
  const char* block = owned.get();
  if (block == nullptr) return entries;
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) entries.emplace_back(entry);
  return entries;
}

// As GetEnvironmentVariable: the first entry of that name, letters in either case; a name's
// own first character may be '=' ("=C:").
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& entries, std::string_view name) {
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (const std::string& entry : entries) {
    if (entry.find('=', 1) != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = fold(entry[i]) == fold(name[i]);
    if (same) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace platform
