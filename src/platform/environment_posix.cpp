/*
 * Copies the environment into one CR LF text, and looks up single variables.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

#include "text/line_end.h"

extern char** environ;

namespace platform {

std::string EnvironmentText(std::vector<size_t>& value_breaks) {
  std::string text;
  if (environ == nullptr) return text;
  size_t size = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) size += std::strlen(*entry) + 2;
  text.reserve(size);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Runs before the append, while text.size() is still this entry's offset: after "A=1" and its
    // CR LF, the next starts at 5.
    text::NoteValueBreaks(*entry, text.size(), value_breaks);
    text += *entry;
    text += text::kCrLf;
  }
  return text;
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty value gives an empty string instead.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace platform
