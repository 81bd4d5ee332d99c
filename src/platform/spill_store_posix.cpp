#include "platform/spill_store.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

std::string TemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] == '/' ? dir : "/tmp";
}

}  // namespace

// Without a name from the start where the file system allows it; else named for the instant
// between its creation and its removal.
std::intptr_t CreateUnreachableFile(const std::string& folder) {
  const std::string where = folder.empty() ? TemporaryFolder() : folder;
  int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = where + "/.tarvel-spill-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    unlink(name.c_str());
  }
  return fd;
}

bool AppendToFile(std::intptr_t file, std::string_view bytes) {
  const int fd = static_cast<int>(file);
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool TruncateFile(std::intptr_t file, uint64_t size) {
  const int fd = static_cast<int>(file);
  return ftruncate(fd, static_cast<off_t>(size)) == 0 && lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0;
}

bool ReadFileAt(std::intptr_t file, uint64_t offset, char* into, size_t n) {
  while (n > 0) {
    const ssize_t got = pread(static_cast<int>(file), into, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

std::shared_ptr<const void> MapFile(std::intptr_t file, size_t size, const char** data) {
  static const char kNothing = 0;
  if (size == 0) {
    *data = &kNothing;
    return std::shared_ptr<const void>(&kNothing, [](const void*) {});
  }
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, static_cast<int>(file), 0);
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

void CloseFile(std::intptr_t file) { close(static_cast<int>(file)); }

}  // namespace platform
