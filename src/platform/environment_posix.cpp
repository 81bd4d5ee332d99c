#include "platform/environment.h"

extern char** environ;

namespace platform {

std::vector<std::string> ReadEnvironment() {
  std::vector<std::string> entries;
  if (environ == nullptr) return entries;
  size_t count = 0;
  while (environ[count] != nullptr) ++count;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) entries.emplace_back(environ[i]);
  return entries;
}

// As getenv: the first entry named so.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& entry : entries) {
    if (entry.size() > name.size() && entry[name.size()] == '=' && std::string_view(entry).starts_with(name)) {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace platform
