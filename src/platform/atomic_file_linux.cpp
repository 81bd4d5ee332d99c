#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "platform/named_temporaries_posix.h"
#include "platform/owned_fd_posix.h"
#include "platform/stdout_writer.h"
#include "platform/spill_store_system.h"

namespace platform {
namespace {

// Read from /proc rather than by setting it, which would race with other threads' creations.
mode_t CurrentUmask() {
  std::string status;
  if (ReadWholeFile("/proc/self/status", status) == FileRead::kRead) {
    size_t at = status.find("\nUmask:");
    if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
  }
  return 022;
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = DirectoryOf(path);
  const OwnedFd fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) fsync(fd.get());
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) { ok_ = Open(); }

AtomicFile::~AtomicFile() {
  if (temp_ && !committed_) unlink(temp_.name().c_str());
}

// The new file has no name while it is written (a kill simply discards it) and gets one only
// for the instant before the rename; where that can't be done (a file system without
// O_TMPFILE, no /proc to link it by), a named temporary file serves, listed so that an end
// skipping this destructor (a signal, an exit while input is pending) still removes it.
bool AtomicFile::Open() {
  const std::string directory = DirectoryOf(path_);
  const std::string folder = directory.empty() ? "." : directory;
  int fd = -1;
  // Unnamed, the file is nobody's to open until it is linked: it is made with its final mode
  // at once, the mask applied by the kernel.
  if (access("/proc/self/fd", X_OK) == 0) fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) {
    file_.Reset(fd);
    return true;
  }
  temp_ = MakeListedName(directory + ".tarvel-XXXXXX", [&fd](const char* name) {
    fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd >= 0;
  });
  if (!temp_) return false;
  file_.Reset(fd);
  return fchmod(fd, static_cast<mode_t>(0666 & ~CurrentUmask())) == 0;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (!ok_) return false;
  return ok_ = WriteAll(file_.get(), bytes, &size_);
}

bool AtomicFile::Truncate(uint64_t size) {
  if (!file_ || size > size_) return false;
  const int fd = file_.get();
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0) {
    return ok_ = false;
  }
  size_ = size;
  return true;
}

bool AtomicFile::KeepAttributesOf(const std::string& existing) {
  struct stat old {};
  if (!ok_ || stat(existing.c_str(), &old) != 0) return false;
  const int fd = file_.get();
  // Keeps the owner when root stores another user's file; elsewhere this simply fails.
  (void)!fchown(fd, old.st_uid, old.st_gid);
  if (fchmod(fd, old.st_mode & 07777) != 0) return ok_ = false;
  return true;
}

bool AtomicFile::Commit(bool durable) {
  if (!ok_ || committed_) return false;
  const int fd = file_.get();
  if (durable && fsync(fd) != 0) return ok_ = false;
  if (!temp_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Where the name is free, the file is linked there at once, as whole as a rename would
    // make it; one call and no temporary name fewer. Otherwise it replaces what is there.
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      committed_ = true;
      if (durable) SyncFolderOf(path_);
      return true;
    }
    temp_ = MakeListedName(DirectoryOf(path_) + ".tarvel-XXXXXX", [&self](const char* name) {
      return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
    });
    if (!temp_) return false;
  }
  if (rename(temp_.name().c_str(), path_.c_str()) != 0) return false;
  committed_ = true;
  temp_.Unlist();
  if (durable) SyncFolderOf(path_);
  return true;
}

bool AtomicFile::CopyToStdOut(uint64_t from, uint64_t n) const {
  return file_ && CopyFileToStdOut(file_.get(), from, n);
}

bool AtomicFile::ReadAt(uint64_t from, size_t n, char* into) const {
  return file_ && from <= size_ && n <= size_ - from && ReadFileAt(file_.get(), from, into, n);
}

}  // namespace platform
