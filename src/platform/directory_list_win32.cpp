#include "platform/directory_list.h"

#include <windows.h>

namespace platform {

std::vector<std::string> FileNamesEndingWith(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string_view name = found.cFileName;
    if (name.ends_with(suffix)) names.emplace_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

}  // namespace platform
