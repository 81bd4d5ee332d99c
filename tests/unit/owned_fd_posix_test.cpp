#include "platform/owned_fd_posix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "platform/file_io.h"

using platform::OwnedFd;

namespace {

size_t OpenDescriptorCount() {
  size_t count = 0;
  std::error_code ignored;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
       it != std::filesystem::directory_iterator(); it.increment(ignored)) {
    ++count;
  }
  return count;
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Every way an owner lets go of its descriptor, and whether that closes it.
TEST(OwnedFd, ClosesOnEveryPathButRelease) {
  struct Case {
    const char* name;
    int (*leave)();  // returns the descriptor the owner held, after letting it go
    bool still_open;
  };
  const Case cases[] = {
      {"end of scope", [] {
         int fd;
         {
           OwnedFd owner(OpenNull());
           fd = owner.get();
         }
         return fd;
       }, false},
      {"reset to another", [] {
         OwnedFd owner(OpenNull());
         const int fd = owner.get();
         owner.Reset(OpenNull());
         return fd;
       }, false},
      {"assigned over by a move", [] {
         OwnedFd owner(OpenNull());
         const int fd = owner.get();
         owner = OwnedFd(OpenNull());
         return fd;
       }, false},
      {"explicit close", [] {
         OwnedFd owner(OpenNull());
         const int fd = owner.get();
         EXPECT_TRUE(owner.Close());
         EXPECT_FALSE(owner);
         return fd;
       }, false},
      {"moved into a new owner that lives on", [] {
         static OwnedFd keeper;
         OwnedFd owner(OpenNull());
         const int fd = owner.get();
         keeper = std::move(owner);
         EXPECT_FALSE(owner);
         return fd;
       }, true},
      {"released", [] {
         OwnedFd owner(OpenNull());
         return owner.Release();
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = c.leave();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(IsOpen(fd), c.still_open);
    if (c.still_open && std::string(c.name) == "released") close(fd);
  }
}

// A regular file whose size can't be had in memory: the read fails as a result, the string
// stays empty, and no descriptor is left behind.
TEST(ReadWholeFile, FileLargerThanMemoryFailsWithoutLeakingItsDescriptor) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator aborts on an allocation it can't make";
#else
  const OwnedFd huge(memfd_create("huge", MFD_CLOEXEC));
  ASSERT_TRUE(huge);
  ASSERT_EQ(ftruncate(huge.get(), off_t{1} << 61), 0);  // sparse: no memory of its own
  const std::string path = "/proc/self/fd/" + std::to_string(huge.get());
  const size_t before = OpenDescriptorCount();
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string bytes = "old";
    EXPECT_EQ(platform::ReadWholeFile(path, bytes), platform::FileRead::kFailed);
    EXPECT_TRUE(bytes.empty());
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
#endif
}

}  // namespace
