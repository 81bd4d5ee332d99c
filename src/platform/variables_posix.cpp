#include "platform/variables.h"

#include <cstdlib>

extern char** environ;

namespace platform {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void DropVariables(const std::function<bool(std::string_view name, std::string_view value)>& drop) {
  if (environ == nullptr) return;
  // The entries that stay move up in place; unsetenv would search and shift the whole array
  // once per entry removed.
  char** kept = environ;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || !drop(text.substr(0, equals), text.substr(equals + 1))) {
      *kept++ = *entry;
    }
  }
  *kept = nullptr;
}

}  // namespace platform
