#include "platform/spill_store_system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/named_temporaries_posix.h"

namespace platform {
// Without a name from the start where the file system allows it; else named for the instant
// between its creation and its removal (listed meanwhile, as an end may come in between).
OwnedFile CreateUnreachableFile(const std::string& folder) {
  const std::string where = folder.empty() ? TemporaryFolder() : folder;
  int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    const ListedName name = MakeListedName(where + "/.tarvel-spill-XXXXXX", [&fd](const char* path) {
      fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      return fd >= 0;
    });
    if (!name) return {};
    unlink(name.name().c_str());
  }
  return OwnedFile(fd);
}

bool AppendToFile(NativeFile file, std::string_view bytes) { return WriteAll(file, bytes); }

bool TruncateFile(NativeFile fd, uint64_t size) {
  return ftruncate(fd, static_cast<off_t>(size)) == 0 && lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0;
}

bool ReadFileAt(NativeFile file, uint64_t offset, char* into, size_t n) {
  while (n > 0) {
    const ssize_t got = pread(file, into, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

std::shared_ptr<const void> MapFile(NativeFile file, size_t size, const char** data) {
  static const char kNothing = 0;
  if (size == 0) {
    *data = &kNothing;
    return std::shared_ptr<const void>(&kNothing, [](const void*) {});
  }
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
  if (mapped == MAP_FAILED) return {};
  *data = static_cast<const char*>(mapped);
  try {
    return std::shared_ptr<const void>(mapped, FileMapping{mapped, size});
  } catch (...) {
    munmap(mapped, size);
    return {};
  }
}

void FileMapping::operator()(const void*) const { munmap(base, size); }

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Pages of a shared file mapping only come back from the file.
void DropResidentPages(void* first, size_t n) { madvise(first, n, MADV_DONTNEED); }

}  // namespace platform
