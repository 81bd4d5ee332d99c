#include "platform/file_removal.h"

#include <windows.h>

#include "platform/win32_handles.h"

namespace platform {

bool RemoveRegularFile(const std::string& folder, const std::string& name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") return false;
  const std::wstring path = WidePath(folder + name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  // DeleteFileW removes a link itself, never its target, and refuses a folder.
  return DeleteFileW(path.c_str()) != 0;
}

}  // namespace platform
