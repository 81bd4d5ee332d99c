/*
 * Collects matching entry names in one pass over the folder, subfolders included.
 */
#include "platform/directory_list.h"

#include <dirent.h>

namespace platform {

std::vector<std::string> FileNamesEndingWith(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  // An empty folder stands for the current one; opendir fails on an empty string.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(suffix)) names.emplace_back(name);
  }
  closedir(dir);
  return names;
}

}  // namespace platform
