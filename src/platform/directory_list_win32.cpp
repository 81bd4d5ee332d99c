/*
 * Collects matching entry names, converted to UTF-8, in one pass of a find handle.
 */
#include "platform/directory_list.h"

#include <windows.h>

#include "platform/win32_handles.h"

namespace platform {

std::vector<std::string> FileNamesEndingWith(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  // The folder must end with its separator or be empty: "logs" would become "logs*" and search its
  // parent.
  HANDLE search = FindFirstFileW(WidePath(folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = Utf8FromWide(found.cFileName);
    if (name.ends_with(suffix)) names.push_back(std::move(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace platform
