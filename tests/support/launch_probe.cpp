// The probe of the hand-on tests: writes everything a launch gave it to the file named by
// PROBE_OUT (its standard output may be closed), then reads its input as PROBE_INPUT says
// (all, line: one line and no more, none) and ends as PROBE_END says (exit:N, signal:N).
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The length goes before the bytes, "ab" giving "2 ab", so a value that contains line breaks can
// still be read back exactly.
std::string Field(const char* bytes) { return std::to_string(std::strlen(bytes)) + " " + bytes; }

std::string Kind(const struct stat& info) {
  // Pipes are told by kind only: a pipe fed through the hand-on is another pipe.
  if (S_ISFIFO(info.st_mode)) return "pipe";
  std::string kind = S_ISREG(info.st_mode)    ? "file"
                     : S_ISDIR(info.st_mode)  ? "folder"
                     : S_ISSOCK(info.st_mode) ? "socket"
                     : S_ISCHR(info.st_mode)  ? "chardev"
                                              : "other";
  // Device and inode identify the object itself, so a reader can tell whether a descriptor still
  // leads to the very same file.
  return kind + " " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

std::string Descriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "descriptors unknown\n";
  while (const dirent* entry = readdir(dir)) {
    // Leaves out "." and ".." as well as the descriptor of this listing, which the launch did not
    // hand over.
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9' && std::atoi(entry->d_name) != dirfd(dir)) {
      fds.push_back(std::atoi(entry->d_name));
    }
  }
  closedir(dir);
  std::string out;
  // Goes through the numbers in rising order, which sorts the unordered folder entries.
  // Descriptors from 1024 up are not reported.
  for (int fd = 0; fd < 1024; ++fd) {
    bool listed = false;
    for (const int open_fd : fds) listed = listed || open_fd == fd;
    if (!listed) continue;
    struct stat info {};
    out += "fd " + std::to_string(fd) + " ";
    out += fstat(fd, &info) == 0 ? Kind(info) : std::string("unknown");
    out += " flags " + std::to_string(fcntl(fd, F_GETFD)) + " mode " + std::to_string(fcntl(fd, F_GETFL)) + "\n";
  }
  return out;
}

std::string Signals() {
  std::string ignored = "ignored", blocked = "blocked";
  sigset_t mask;
  sigemptyset(&mask);
  // With no new set given, the call changes nothing and only reads the mask.
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) == 0) {
      if (action.sa_handler == SIG_IGN) ignored += " " + std::to_string(sig);
      // Ignored signals are inherited through exec but handlers are not, so a handler listed here
      // was installed after the program started.
      if (action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL) ignored += " handler" + std::to_string(sig);
    }
    if (sigismember(&mask, sig) == 1) blocked += " " + std::to_string(sig);
  }
  return ignored + "\n" + blocked + "\n";
}

std::string Input(const char* how) {
  uint64_t hash = 1469598103934665603ull, count = 0;
  // Returns before any read, so the input is left whole for whoever shares it.
  if (std::strcmp(how, "none") == 0) return "input not read\n";
  static char block[1 << 16];
  const bool one_line = std::strcmp(how, "line") == 0;
  for (;;) {
    // In line mode a single byte is read at a time: a larger block could take bytes after the line
    // end, and they could not be put back.
    const ssize_t n = read(STDIN_FILENO, block, one_line ? 1 : sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The order of the bytes counts, as each is mixed in before the multiplication, and overflow
    // wraps. The static block sizes do not affect the result.
    for (ssize_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ull;
    count += static_cast<uint64_t>(n);
    if (one_line && block[0] == '\n') break;
  }
  return "input " + std::to_string(count) + " " + std::to_string(hash) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "argc " + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i) out += "arg " + Field(argv[i]) + "\n";
  for (char** entry = environ; *entry != nullptr; ++entry) out += "env " + Field(*entry) + "\n";
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) {
    out += "cwd " + Field(cwd) + "\n";
  } else {
    // Saved at once, since readlink may overwrite errno.
    const int error = errno;
    const ssize_t n = readlink("/proc/self/cwd", cwd, sizeof cwd - 1);
    // readlink adds no terminator, hence the spare byte in the size; a failure gives an empty
    // path.
    cwd[n > 0 ? n : 0] = '\0';
    out += "cwd error " + std::to_string(error) + " " + Field(cwd) + "\n";
  }
  out += Descriptors();
  out += Signals();
  // The mask can only be read by setting another. The 0 stays in force, so the output file gets
  // exactly the mode given to open.
  const mode_t mask = umask(0);
  out += "umask " + std::to_string(mask) + "\n";
  for (int resource = 0; resource < RLIMIT_NLIMITS; ++resource) {
    rlimit limit{};
    getrlimit(resource, &limit);
    out += "limit " + std::to_string(resource) + " " + std::to_string(limit.rlim_cur) + " " +
           std::to_string(limit.rlim_max) + "\n";
  }
  errno = 0;
  out += "nice " + std::to_string(getpriority(PRIO_PROCESS, 0)) + "\n";
  const char* input = std::getenv("PROBE_INPUT");
  out += Input(input != nullptr ? input : "none");

  if (const char* path = std::getenv("PROBE_OUT")) {
    // Opened only after the descriptors were listed, so this file is not among them, and after the
    // input was read.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // A write may take only part of the text, so it goes on from where the last one stopped.
      for (size_t done = 0; done < out.size();) {
        const ssize_t n = write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    }
  }
  const char* end = std::getenv("PROBE_END");
  if (end != nullptr && std::strncmp(end, "signal:", 7) == 0) {
    const int sig = std::atoi(end + 7);
    // The launch may have left this signal ignored or blocked, and raise would then not end the
    // program. If the default action does not end it either, control goes on to the return below
    // with status 0.
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
  }
  // The parent sees the low eight bits only: exit:256 arrives as 0.
  return end != nullptr && std::strncmp(end, "exit:", 5) == 0 ? std::atoi(end + 5) : 0;
}
