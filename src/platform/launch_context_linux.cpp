/*
 * Takes a snapshot of what a Linux process inherited at its start and later turns it into text.
 * CaptureLaunchContext fills one LaunchContext from the shared start sources and from direct
 * system calls, and hands it out as const. LaunchContextLines formats that snapshot, but looks up
 * account names, the control group and the host at the time of the call. LaunchDesktopEntryLines
 * and LaunchCommandForShell work from the received parameters and environment instead, and take
 * just the parent's pid and the directory from the snapshot. A launch without a context is
 * accepted throughout.
 */
#include "platform/launch_context.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/fd_posix.h"
#include "platform/owned_fd_posix.h"
#include "platform/launch_capture_posix.h"
#include "platform/signal_masks_linux.h"
#include "platform/process_start.h"
#include "text/command_line.h"
#include "text/desktop_exec.h"
#include "text/shell_quote.h"

namespace platform {
namespace {

// One descriptor as found at capture. An empty target means there is nothing to show beyond the
// kind, as for a closed descriptor or an unnamed pipe.
struct Handle {
  int fd = 0;
  std::string kind;
  std::string target;  // a path, where there is one
};

// One resource limit; read tells a limit that really is 0 from one getrlimit could not give, which
// is printed as "unknown".
struct Limit {
  const char* name;
  int resource;
  rlimit value{};
  bool read = false;
};

}  // namespace

// The snapshot behind ProcessLaunch::context. It is written during capture alone; the readers get
// it const, so they need no locking among themselves.
struct LaunchContext {
  std::string directory;
  // An errno value; 0 means directory holds the path, and anything else selects the "cannot be
  // read" form of the line.
  int directory_error = 0;
  std::string directory_link;  // what /proc says, e.g. "/tmp/x (deleted)"
  uid_t uid = 0, euid = 0;
  gid_t gid = 0, egid = 0;
  std::vector<gid_t> groups;
  mode_t umask = 0;
  pid_t ppid = 0;
  std::string parent_exe;
  std::vector<std::string> parent_args;
  pid_t sid = 0, pgid = 0;
  // A device path, "none", "unknown" or "device major:minor", as TerminalOf words it;
  // LaunchTerminal compares with the literal "none", so the two must change together.
  std::string terminal;
  std::vector<Handle> handles;
  int handles_asked_below = 0;  // without /proc: descriptors from here on were not asked
  std::vector<int> ignored;
  std::vector<int> blocked;
  // The array size must match the entries: a spare element would have a null name, which
  // LaunchContextLines hands to std::string. The order here is the order of the printed lines.
  std::array<Limit, 6> limits{{{"NOFILE", RLIMIT_NOFILE},
                               {"CORE", RLIMIT_CORE},
                               {"STACK", RLIMIT_STACK},
                               {"AS", RLIMIT_AS},
                               {"NPROC", RLIMIT_NPROC},
                               {"FSIZE", RLIMIT_FSIZE}}};
  int nice = 0;
  // Kept apart from nice because -1 is a valid nice value and also getpriority's failure result.
  bool nice_read = false;
};

namespace {

// Small files under /proc report a size of 0: read until the end instead of asking.
std::string ReadProcFile(const std::string& path) {
  // Stays empty when the file cannot be opened, and callers take empty as "unknown". After a read
  // error the bytes gathered so far are returned.
  std::string bytes;
  const OwnedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The size is tested before the append, so the result can pass 1 MiB by at most one buffer:
    // 1048576 + 4096 bytes.
    if (n <= 0 || bytes.size() > (1u << 20)) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// info must come from fstat on this same fd, since isatty asks the descriptor itself to tell a
// terminal from another character device such as /dev/null.
std::string KindOf(int fd, const struct stat& info) {
  if (S_ISREG(info.st_mode)) return "file";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "pipe";
  if (S_ISSOCK(info.st_mode)) return "socket";
  if (S_ISCHR(info.st_mode)) return isatty(fd) ? "terminal" : "device";
  if (S_ISBLK(info.st_mode)) return "device";
  return "other";
}

// Joins two views of the descriptor: fstat for the kind and the /proc/self/fd link for the name. A
// number that fstat rejects is reported as "closed" rather than dropped.
Handle DescribeHandle(int fd) {
  Handle handle;
  handle.fd = fd;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    handle.kind = "closed";
    return handle;
  }
  handle.kind = KindOf(fd, info);
  const std::string target = ReadLink("/proc/self/fd/" + std::to_string(fd));
  // Pipes and sockets name an inode, not a path.
  if (target.starts_with("/")) handle.target = target;
  // An object without a file type has no path but a telling link text, such as
  // "anon_inode:[eventfd]", so that text is kept.
  if (handle.kind == "other" && !target.empty()) handle.target = target;
  return handle;
}

// Every descriptor open at start, a standard one closed said so; without /proc the list says
// where the asking stopped.
void DescribeHandles(const StartDescriptors& descriptors, LaunchContext& c) {
  // Absence is worth a line just for 0, 1 and 2, which a program expects to find open; a higher
  // number that is not open is simply not listed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (!descriptors.Open(fd)) c.handles.push_back({fd, "closed", {}});
  }
  for (const int fd : descriptors.open) c.handles.push_back(DescribeHandle(fd));
  // The closed standard descriptors were added first, so the order has to be restored: with 1
  // closed and 0 and 2 open, the list is 1, 0, 2 before the sort.
  std::sort(c.handles.begin(), c.handles.end(), [](const Handle& a, const Handle& b) { return a.fd < b.fd; });
  // Left at 0 when /proc gave the list, which is what keeps the "Handles from" line out of the
  // output.
  if (!descriptors.listed) c.handles_asked_below = descriptors.asked_below;
}

// Walks the numbers from 1, as 0 is no signal, up to NSIG - 1, so both lists come out ascending. A
// signal that is both ignored and blocked appears in both.
void ListSignals(const SignalMasks& masks, LaunchContext& c) {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (masks.Ignores(sig)) c.ignored.push_back(sig);
    if (masks.Blocks(sig)) c.blocked.push_back(sig);
  }
}

// Field 7 of /proc/self/stat, the controlling terminal's device number, as a path.
std::string TerminalOf(const std::string& stat) {
  // The name in parentheses may itself contain spaces and ")", as in "12 (a) b) S 1", so the last
  // ")" is the one that ends it.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return "unknown";
  // After the name: state ppid pgrp session tty_nr ...
  size_t pos = name_end + 1;
  // Index 0 is the state letter, which is skipped and leaves its slot 0; index 4 is the terminal's
  // number. A line that ends early leaves 0 there and so gives "none".
  long fields[5] = {};
  for (int i = 0; i < 5; ++i) {
    while (pos < stat.size() && stat[pos] == ' ') ++pos;
    if (i == 0) {
      while (pos < stat.size() && stat[pos] != ' ') ++pos;
      continue;
    }
    fields[i] = std::strtol(stat.c_str() + pos, nullptr, 10);
    while (pos < stat.size() && stat[pos] != ' ') ++pos;
  }
  const unsigned long tty = static_cast<unsigned long>(fields[4]);
  if (tty == 0) return "none";
  // The major number sits in bits 8 to 19, the minor in bits 0 to 7 and 20 to 31. For 34817
  // (0x8801) that gives major 136 and minor 1, hence "/dev/pts/1".
  const unsigned major = static_cast<unsigned>((tty >> 8) & 0xfff);
  const unsigned minor = static_cast<unsigned>((tty & 0xff) | ((tty >> 12) & 0xfff00));
  // Eight majors share the pseudo-terminals, 256 to each: major 137 with minor 4 is /dev/pts/260.
  if (major >= 136 && major <= 143) return "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
  // Major 4 holds the virtual consoles below minor 64 and the serial ports from there on, so minor
  // 64 is ttyS0.
  if (major == 4 && minor < 64) return "/dev/tty" + std::to_string(minor);
  if (major == 4) return "/dev/ttyS" + std::to_string(minor - 64);
  return "device " + std::to_string(major) + ":" + std::to_string(minor);
}

// Sized for the usual entry and grown only for one that does not fit (a group with many
// members): a large zeroed buffer costs a start more than the lookup itself.
std::string UserName(uid_t uid) {
  // The strings of entry point into buffer, so the name is copied into the returned string before
  // buffer goes away.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(4096);
  int error;
  // ERANGE means the buffer was too small. It grows fourfold from 4 KiB, and the last try is made
  // with 16 MiB; if that fails too, the error remains and "?" is returned.
  while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (size_t{1} << 24)) {
    buffer.resize(buffer.size() * 4);
  }
  // No error with a null result means that the id has no entry, which is normal for instance in a
  // container.
  if (error != 0 || found == nullptr) return "?";
  return found->pw_name;
}

// Works as UserName does, with the same growth and the same "?"; here the member list is stored in
// buffer too, which is what can make an entry large.
std::string GroupName(gid_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(4096);
  int error;
  while ((error = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (size_t{1} << 24)) {
    buffer.resize(buffer.size() * 4);
  }
  if (error != 0 || found == nullptr) return "?";
  return found->gr_name;
}

// The real-time range is tested first because its bounds are run-time values in the C library.
// Signals below it that have no abbreviation, such as 32 and 33 with glibc, come out as plain
// numbers.
std::string SignalName(int sig) {
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) {
    return sig == SIGRTMIN ? "RTMIN" : "RTMIN+" + std::to_string(sig - SIGRTMIN);
  }
  if (const char* name = sigabbrev_np(sig)) return name;
  return std::to_string(sig);
}

std::string SignalList(const std::vector<int>& signals) {
  if (signals.empty()) return "none";
  std::string out;
  for (const int sig : signals) {
    if (!out.empty()) out += ' ';
    out += SignalName(sig);
  }
  return out;
}

// RLIM_INFINITY is an ordinary large number in rlim_t and would otherwise be printed as digits.
std::string LimitValue(rlim_t value) { return value == RLIM_INFINITY ? "unlimited" : std::to_string(value); }

// Fills the digits from the right, three bits at a time: a mask of 022 gives 2, 2, 0, 0 from the
// last place on, so "0022".
std::string Octal4(mode_t mode) {
  std::string out = "0000";
  for (int i = 3; i >= 0; --i, mode >>= 3) out[static_cast<size_t>(i)] = static_cast<char>('0' + (mode & 7));
  return out;
}

}  // namespace

// Describes the descriptor numbers listed in sources, so it has to run while they still refer to
// what was inherited. A query that fails leaves its field at a value that LaunchContextLines words
// as unknown, none or unreadable.
std::shared_ptr<const LaunchContext> CaptureLaunchContext(const StartSources& sources) {
  auto context = std::make_shared<LaunchContext>();
  LaunchContext& c = *context;
  DescribeHandles(sources.descriptors, c);
  ListSignals(sources.signals.masks, c);

  c.directory = sources.folder.path;
  c.directory_error = sources.folder.error;
  // Asked just when the path could not be had: the link still tells where a deleted directory was.
  if (c.directory_error != 0) c.directory_link = ReadLink("/proc/self/cwd");

  c.uid = getuid();
  c.euid = geteuid();
  c.gid = getgid();
  c.egid = getegid();
  // The first call returns the count and the second fills the list. The final resize follows what
  // the second call really gave, so a failure leaves no made-up zero ids behind.
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    c.groups.resize(static_cast<size_t>(count));
    const int got = getgroups(count, c.groups.data());
    c.groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  // umask cannot be read without being set, so it goes to 0 and straight back. Nothing may come
  // between the two calls: a file created there would get no mask.
  c.umask = umask(0);
  umask(c.umask);

  // If the launcher has already exited, this is the process that adopted this one, and the
  // parent's program and arguments are then the adopter's.
  c.ppid = getppid();
  const std::string parent = "/proc/" + std::to_string(c.ppid);
  c.parent_exe = ReadLink(parent + "/exe");
  const std::string args = ReadProcFile(parent + "/cmdline");
  // Each argument ends in a NUL, so empty ones survive: "a", NUL, NUL, "b", NUL gives "a", "" and
  // "b". A last argument without its NUL is taken up to the end.
  for (size_t begin = 0; begin < args.size();) {
    size_t end = args.find('\0', begin);
    if (end == std::string::npos) end = args.size();
    c.parent_args.push_back(args.substr(begin, end - begin));
    begin = end + 1;
  }
  c.sid = getsid(0);
  c.pgid = getpgrp();
  c.terminal = TerminalOf(ReadProcFile("/proc/self/stat"));

  for (Limit& limit : c.limits) limit.read = getrlimit(limit.resource, &limit.value) == 0;
  // getpriority may rightly return -1, so errno, cleared beforehand, is what tells a failure.
  errno = 0;
  c.nice = getpriority(PRIO_PROCESS, 0);
  c.nice_read = errno == 0;
  return context;
}

// Combines the snapshot with facts read at the time of the call, so two calls can differ in names,
// control group or host while the captured part stays the same.
std::vector<std::string> LaunchContextLines(const ProcessLaunch& launch) {
  std::vector<std::string> lines;
  if (!launch.context) return lines;
  const LaunchContext& c = *launch.context;

  if (c.directory_error == 0) {
    lines.push_back("Directory: " + c.directory);
  } else {
    std::string line = "Directory: cannot be read (";
    line += c.directory_error == ENOENT ? "it was deleted" : std::strerror(c.directory_error);
    line += ')';
    if (!c.directory_link.empty()) line += ", was " + c.directory_link;
    lines.push_back(line);
  }

  // Each id looked up once: every lookup reads the system's user or group list anew.
  std::vector<std::pair<uid_t, std::string>> users;
  std::vector<std::pair<gid_t, std::string>> groups_named;
  // With uid and euid both 1000 the user database is asked once. The text is returned by value,
  // because a later insert may move the vector's elements.
  auto user = [&users](uid_t id) {
    auto known = std::find_if(users.begin(), users.end(), [id](const auto& u) { return u.first == id; });
    if (known == users.end()) known = users.insert(users.end(), {id, std::to_string(id) + " (" + UserName(id) + ")"});
    return known->second;
  };
  // The primary group often appears among the supplementary ones too, so this saves lookups even
  // in a plain launch.
  auto group = [&groups_named](gid_t id) {
    auto known = std::find_if(groups_named.begin(), groups_named.end(), [id](const auto& g) { return g.first == id; });
    if (known == groups_named.end()) {
      known = groups_named.insert(groups_named.end(), {id, std::to_string(id) + " (" + GroupName(id) + ")"});
    }
    return known->second;
  };
  std::string line = "User: uid " + user(c.uid) + ", euid " + user(c.euid) + ", gid " + group(c.gid) + ", egid " +
                     group(c.egid) + ", groups ";
  if (c.groups.empty()) line += "none";
  for (size_t i = 0; i < c.groups.size(); ++i) {
    if (i > 0) line += ' ';
    line += group(c.groups[i]);
  }
  lines.push_back(line);

  lines.push_back("Umask: " + Octal4(c.umask));

  line = "Parent: pid " + std::to_string(c.ppid) + ", " + (c.parent_exe.empty() ? "program unknown" : c.parent_exe);
  if (!c.parent_args.empty()) line += ", command line " + text::BuildCommandLine(c.parent_args);
  lines.push_back(line);

  lines.push_back("Session: session " + std::to_string(c.sid) + ", process group " + std::to_string(c.pgid) +
                  ", terminal " + c.terminal);

  for (const Handle& handle : c.handles) {
    line = "Handle " + std::to_string(handle.fd) + ": " + handle.kind;
    if (!handle.target.empty()) line += " " + handle.target;
    lines.push_back(line);
  }

  if (c.handles_asked_below > 0) {
    lines.push_back("Handles from " + std::to_string(c.handles_asked_below) +
                    " on: not asked (no /proc to list them)");
  }

  lines.push_back("Signals ignored: " + SignalList(c.ignored));
  lines.push_back("Signals blocked: " + SignalList(c.blocked));

  for (const Limit& limit : c.limits) {
    lines.push_back(std::string("Limit ") + limit.name + ": " +
                    (limit.read ? "soft " + LimitValue(limit.value.rlim_cur) + ", hard " + LimitValue(limit.value.rlim_max)
                                : "unknown"));
  }

  lines.push_back("Nice: " + (c.nice_read ? std::to_string(c.nice) : std::string("unknown")));

  // There can be one line per hierarchy. Trailing newlines go first, so that the replacement below
  // joins the lines with spaces and leaves none at the end.
  std::string groups = ReadProcFile("/proc/self/cgroup");
  while (!groups.empty() && groups.back() == '\n') groups.pop_back();
  std::replace(groups.begin(), groups.end(), '\n', ' ');
  lines.push_back("Control group: " + (groups.empty() ? std::string("unknown") : groups));

  // The host name is the node name uname gives (all gethostname asks for).
  utsname system{};
  const bool named = uname(&system) == 0;
  lines.push_back("Host: " + std::string(named ? system.nodename : "unknown"));
  lines.push_back(named ? std::string("System: ") + system.sysname + " " + system.release + " " + system.machine
                        : std::string("System: unknown"));
  return lines;
}

std::string LaunchDirectory(const ProcessLaunch& launch) { return launch.context ? launch.context->directory : std::string(); }

std::string LaunchParentProgram(const ProcessLaunch& launch) {
  return launch.context ? launch.context->parent_exe : std::string();
}

// Just "none" and a missing context become empty; "unknown" and "device 5:1" are passed on as they
// are.
std::string LaunchTerminal(const ProcessLaunch& launch) {
  return !launch.context || launch.context->terminal == "none" ? std::string() : launch.context->terminal;
}

namespace {

// Desktop entries are a few KiB; a larger file under the name is not one, and is not read.
constexpr size_t kMostDesktopEntryBytes = size_t{1} << 20;

// Returns the value of the first match, which is empty for "NAME=". Testing for "=" right after
// the name keeps GIO_LAUNCHED_DESKTOP_FILE from matching GIO_LAUNCHED_DESKTOP_FILE_PID; the size
// test keeps that index in range.
std::optional<std::string> StartValue(const ProcessStart& start, std::string_view name) {
  for (const std::string& entry : start.environment) {
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name)) {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::string WhyNotRead(FileRead read) {
  switch (read) {
    case FileRead::kMissing: return "nothing is there";
    case FileRead::kNotAFile: return "not a regular file";
    case FileRead::kTooLarge: return "larger than " + std::to_string(kMostDesktopEntryBytes >> 10) + " KiB";
    default: return "it could not be read";
  }
}

}  // namespace

// Runs as a chain of checks, each ending with the lines collected so far: a name, a matching pid,
// a readable file, an Exec key. The file is not opened before the pid has matched.
std::vector<std::string> LaunchDesktopEntryLines(const ProcessLaunch& launch) {
  std::vector<std::string> lines;
  const ProcessStart& start = launch.start;
  const std::optional<std::string> path = StartValue(start, "GIO_LAUNCHED_DESKTOP_FILE");
  if (!path || path->empty()) return lines;
  // The launcher sets the pid of the process it started: this one, or a shell or wrapper
  // that started it. Any other pid came down from an earlier launch, whose entry it names.
  const std::optional<std::string> pid = StartValue(start, "GIO_LAUNCHED_DESKTOP_FILE_PID");
  const std::string own = std::to_string(getpid());
  // The captured parent is preferred, since getppid gives another process once the launcher has
  // exited.
  const std::string parent = std::to_string(launch.context ? launch.context->ppid : getppid());
  // The pids are compared as text, so "012" does not match process 12.
  if (!pid || (*pid != own && *pid != parent)) {
    lines.push_back("Desktop entry: " + *path + " is another launch's, not read (" +
                    (pid ? "its pid " + *pid : std::string("no pid given")) + "; this process is " + own +
                    ", its parent " + parent + ")");
    return lines;
  }
  std::string bytes;
  const FileRead read = ReadWholeFile(*path, bytes, kMostDesktopEntryBytes);
  if (read != FileRead::kRead) {
    lines.push_back("Desktop entry: " + *path + " cannot be read (" + WhyNotRead(read) + ")");
    return lines;
  }
  lines.push_back("Desktop entry: " + *path + " (named by the launcher for " +
                  (*pid == own ? "this process" : "its parent") + ")");
  const std::optional<std::string> exec = text::DesktopEntryExec(bytes);
  // The line that names the entry is already in the list, so a missing Exec key gives two lines.
  if (!exec) {
    lines.push_back("Desktop entry Exec: none (the entry has no Exec key)");
    return lines;
  }
  // The program as the launcher named it: params[0] is the path it was found under.
  std::vector<std::string> params = start.params;
  if (!params.empty() && !start.name_given.empty()) params[0] = start.name_given;
  for (std::string& line : text::DesktopExecLines(*exec, params)) lines.push_back(std::move(line));
  return lines;
}

namespace {

// The file env would run for name (execvp's search: a name with a slash as it is, from
// directory; otherwise along the first PATH of environment, or the C library's default), or
// empty when none is found.
std::string FoundAsEnvWould(const std::string& name, const std::string& directory,
                            const std::vector<std::string>& environment) {
  // Relative names are resolved against the launch's directory, not the present one. If that
  // directory is unknown they stay relative and the system resolves them against the present one.
  auto from_directory = [&directory](const std::string& path) {
    return path.starts_with("/") || directory.empty() ? path : directory + "/" + path;
  };
  // The regular-file test is needed because access with X_OK also succeeds for a folder that may
  // be searched.
  auto runnable = [](const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(from_directory(name)) ? from_directory(name) : std::string();
  // Stands when the environment has no PATH entry; "PATH=" replaces it with an empty value, which
  // the loop takes as the directory itself.
  std::string path_variable = "/bin:/usr/bin";
  for (const std::string& entry : environment) {
    if (entry.starts_with("PATH=")) {
      path_variable = entry.substr(5);
      break;
    }
  }
  // An empty element means the directory: with "/usr/bin::/bin" and /tmp as directory, tarvel is
  // looked for as /usr/bin/tarvel, /tmp/./tarvel and /bin/tarvel. min turns "no further colon"
  // into the end of the text, which ends the loop after the last element.
  for (size_t begin = 0;;) {
    const size_t end = std::min(path_variable.find(':', begin), path_variable.size());
    const std::string folder = path_variable.substr(begin, end - begin);
    const std::string candidate = from_directory((folder.empty() ? "." : folder) + "/" + name);
    if (runnable(candidate)) return candidate;
    if (end == path_variable.size()) return {};
    begin = end + 1;
  }
}

// Compares device and inode, so a symbolic or hard link to the program counts as the same file. An
// empty name, as FoundAsEnvWould returns for no match, is never the same.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return !a.empty() && !b.empty() && stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

}  // namespace

// For a name "tarvel" and a path "/usr/bin/tarvel", argv[0] becomes "tarvel" if the search reaches
// that same file. If it does not, argv keeps the path and the name is passed on in started_as,
// which is otherwise empty.
std::string LaunchCommandForShell(const ProcessLaunch& launch) {
  const ProcessStart& start = launch.start;
  const std::string directory = LaunchDirectory(launch);
  std::vector<std::string> argv = start.params;
  std::string started_as;
  // Started by a name other than its path (a desktop entry's plain "tarvel"): env repeats that
  // name when it finds this same program under it; otherwise the path runs it, and the name is
  // said to be lost.
  if (!argv.empty() && !start.name_given.empty() && start.name_given != argv[0]) {
    if (SameFile(FoundAsEnvWould(start.name_given, directory, start.environment), argv[0])) {
      argv[0] = start.name_given;
    } else {
      started_as = start.name_given;
    }
  }
  return text::PosixShellCommand(directory, start.environment, argv, started_as);
}

}  // namespace platform
