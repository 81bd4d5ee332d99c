#include "platform/hand_on_notes_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "platform/hand_on_system.h"
#include "platform/owned_fd_posix.h"

namespace platform {
namespace {

// A process's parent and start time (in clock ticks since boot), from /proc.
struct ProcessStat {
  long long parent = 0;
  unsigned long long started = 0;
};

// proc: /proc open as a folder, or AT_FDCWD.
std::optional<ProcessStat> StatOf(int proc, long long pid) {
  const std::string path = (proc == AT_FDCWD ? "/proc/" : "") + std::to_string(pid) + "/stat";
  const OwnedFd fd(openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  char buffer[1024];
  const ssize_t got = read(fd.get(), buffer, sizeof buffer - 1);
  if (got <= 0) return std::nullopt;
  buffer[got] = '\0';
  // The name in parentheses may hold anything; the fields follow its last ')'.
  const char* close = std::strrchr(buffer, ')');
  if (close == nullptr) return std::nullopt;
  ProcessStat stat;
  int field = 2;
  for (const char* p = close + 1; *p != '\0' && field < 22;) {
    while (*p == ' ') ++p;
    ++field;
    if (field == 4) stat.parent = std::strtoll(p, nullptr, 10);
    if (field == 22) stat.started = std::strtoull(p, nullptr, 10);
    while (*p != ' ' && *p != '\0') ++p;
  }
  if (field < 22) return std::nullopt;
  return stat;
}

// The folder for the notes: $XDG_RUNTIME_DIR/tarvel-hand-on/ (as the launch received it), else
// /tmp/tarvel-hand-on-<uid>/; made when missing, used only when it is a folder of the user's
// alone. Empty: no notes.
std::string NotesFolder(const ProcessLaunch& launch, bool make) {
  const std::optional<std::string> runtime = StartEnvironmentValue(launch.start, "XDG_RUNTIME_DIR");
  const std::string folder = runtime && !runtime->empty() && runtime->front() == '/'
                                 ? *runtime + "/tarvel-hand-on"
                                 : "/tmp/tarvel-hand-on-" + std::to_string(getuid());
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    if (!make || mkdir(folder.c_str(), 0700) != 0 || lstat(folder.c_str(), &info) != 0) return {};
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) return {};
  return folder + "/";
}

std::string NoteOf(const ProcessLaunch& launch, const std::string& path) {
  uint64_t hash = 1469598103934665603ull;
  auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash = (hash ^ 0xFFu) * 1099511628211ull;
  };
  struct stat self {};
  if (stat("/proc/self/exe", &self) == 0) {
    add(std::to_string(self.st_dev));
    add(std::to_string(self.st_ino));
  }
  add(launch.start.name_given);
  for (size_t i = 1; i < launch.start.params.size(); ++i) add(launch.start.params[i]);
  char folder[4096];
  add(getcwd(folder, sizeof folder) != nullptr ? folder : "");
  add(path);
  char digits[17];
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) digits[i] = kHex[(hash >> (60 - 4 * i)) & 0xF];
  digits[16] = '\0';
  return digits;
}

// The notes of name in the folder open as folder, as ReadWholeFile would read them (links
// followed, regular files of up to a megabyte only, never a FIFO opened blocking) in fewer
// calls: the walk reads one such file per process above.
bool ReadNotesAt(int folder, const std::string& name, std::string& notes) {
  const OwnedFd fd(openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  constexpr size_t kMost = 1 << 20;
  if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > kMost) return false;
  // The size told is a hint: asked for one byte more, a short read is the end.
  size_t have = 0;
  for (size_t want = static_cast<size_t>(info.st_size) + 1; have <= kMost; want = 65536) {
    notes.resize(have + want);
    const ssize_t got = read(fd.get(), notes.data() + have, want);
    if (got < 0) return false;
    have += static_cast<size_t>(got);
    if (got == 0 || static_cast<size_t>(got) < want) break;
  }
  notes.resize(have);
  return have <= kMost;
}

}  // namespace

bool LaunchComesBack(const ProcessLaunch& launch, const std::string& path) {
  const std::string folder = NotesFolder(launch, false);
  if (folder.empty()) return false;
  const std::string note = NoteOf(launch, path);
  // Both folders open once: each process above then costs two short names to look up.
  const OwnedFd proc(open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const OwnedFd notes_folder(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!proc || !notes_folder) return false;
  long long pid = getpid();
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    const std::optional<ProcessStat> process = StatOf(proc.get(), pid);
    if (!process) break;
    // Whole lines only: one start time must not match the end of another.
    std::string notes = "\n";
    std::string read;
    if (ReadNotesAt(notes_folder.get(), std::to_string(pid), read) &&
        (notes += read).find("\n" + std::to_string(process->started) + " " + note + "\n") != std::string::npos) {
      return true;
    }
    pid = process->parent;
  }
  return false;
}

void NoteHandOn(const ProcessLaunch& launch, const std::string& path) {
  const std::string folder = NotesFolder(launch, true);
  const std::optional<ProcessStat> process = StatOf(AT_FDCWD, getpid());
  if (folder.empty() || !process) return;
  const std::string file = folder + std::to_string(getpid());
  const std::string started = std::to_string(process->started) + " ";
  const std::string line = started + NoteOf(launch, path) + "\n";
  // One open serves the look and the write; never a FIFO or a device (opened without
  // blocking, checked before anything is read or written).
  const OwnedFd fd(open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  struct stat info {};
  if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  std::string notes;
  bool read = info.st_size <= (1 << 20);
  if (read && info.st_size > 0) {
    notes.resize(static_cast<size_t>(info.st_size));
    const ssize_t got = pread(fd.get(), notes.data(), notes.size(), 0);
    read = got >= 0;
    notes.resize(read ? static_cast<size_t>(got) : 0);
  }
  if (read && notes.starts_with(started)) {
    (void)!pwrite(fd.get(), line.data(), line.size(), static_cast<off_t>(notes.size()));
    return;
  }
  // Notes of an earlier process of the same id are dropped: written over in place, the rest
  // blanked with line breaks (which match no note), as truncating a file costs the file system
  // some twenty times more; ids come round again, so this is the common case.
  if (!read && ftruncate(fd.get(), 0) != 0) return;
  const std::string whole = read && notes.size() > line.size() ? line + std::string(notes.size() - line.size(), '\n') : line;
  (void)!pwrite(fd.get(), whole.data(), whole.size(), 0);
}

}  // namespace platform
