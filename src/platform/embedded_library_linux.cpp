#include "platform/embedded_library.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/folder_trust_linux.h"
#include "platform/named_temporaries_posix.h"
#include "platform/owned_fd_posix.h"

namespace platform {
namespace {

void* OpenNow(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

// MFD_EXEC (Linux 6.3): asked for outright, as a system set to make memory files
// non-executable by default (vm.memfd_noexec=1) still makes one that is when asked.
constexpr unsigned kMemoryFileExecutable = 0x0010U;

// Without a name anyone could reach: the memory file is this process's own.
void* LoadFromMemoryFile(std::string_view image, const char* name) {
  OwnedFd file(memfd_create(name, MFD_CLOEXEC | kMemoryFileExecutable));
  // An older kernel knows no such flag; one that forbids executable memory files refuses it,
  // and the file below serves.
  if (!file && errno == EINVAL) file.Reset(memfd_create(name, MFD_CLOEXEC));
  if (file.get() < 0 || !WriteAll(file.get(), image)) return nullptr;
  const std::string path = "/proc/self/fd/" + std::to_string(file.get());
  if (access(path.c_str(), R_OK) != 0) return nullptr;
  return OpenNow(path);
}

// Created new (never a file someone else made or put there), readable by this user alone, and
// listed meanwhile, so that an end in between leaves nothing. Loaded by its name, so only in a
// folder where no one else can put another file under that name between writing and loading.
void* LoadFromTemporaryFile(std::string_view image, const std::string& folder) {
  if (!OnlyWeCanChangeFolder(folder)) return nullptr;
  OwnedFd file;
  const ListedName name = MakeListedName(folder + "/.tarvel-module-XXXXXX", [&file](const char* path) {
    file = OwnedFd(open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    return file.get() >= 0;
  });
  if (!name) return nullptr;
  void* library = WriteAll(file.get(), image) ? OpenNow(name.name()) : nullptr;
  unlink(name.name().c_str());
  return library;
}

}  // namespace

void* LoadEmbeddedLibrary(std::string_view image, const char* name) {
  if (image.empty()) return nullptr;
  void* library = LoadFromMemoryFile(image, name);
  // A temporary folder others can change is passed over for the system's own.
  const std::string folder = TemporaryFolder();
  if (library == nullptr) library = LoadFromTemporaryFile(image, folder);
  if (library == nullptr && folder != "/tmp") library = LoadFromTemporaryFile(image, "/tmp");
  return library;
}

void* EmbeddedLibrarySymbol(void* library, const char* symbol) {
  return library != nullptr ? dlsym(library, symbol) : nullptr;
}

}  // namespace platform
