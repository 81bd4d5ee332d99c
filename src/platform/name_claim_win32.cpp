#include "platform/name_claim.h"

#include <cstdio>
#include <windows.h>

#include "platform/owned_handle_win32.h"
#include "platform/win32_handles.h"

namespace platform {

// A named mutex in the session's namespace: atomic, visible to every process of the session,
// and gone when the last handle to it closes, which the system does when the process ends.
Claim ClaimUntilExit(std::string_view key, const std::function<bool()>& keep) {
  std::string name = "Local\\tarvel-";
  name += key;
  if (name.size() >= MAX_PATH) return Claim::kUnavailable;
  OwnedHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
  if (!mutex) return Claim::kUnavailable;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return Claim::kTaken;
  if (keep && !keep()) return Claim::kLetGo;  // the handle closes here
  mutex.Release();  // held until the process ends
  return Claim::kClaimed;
}

std::string FolderIdentity(const std::string& folder) {
  const OwnedHandle handle(CreateFileW(folder.empty() ? L"." : WidePath(folder).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info {};
  if (!handle || !GetFileInformationByHandle(handle.get(), &info)) return {};
  char identity[64];
  std::snprintf(identity, sizeof identity, "%lx-%lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
  return identity;
}

bool NameTaken(const std::string& path) {
  if (GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
