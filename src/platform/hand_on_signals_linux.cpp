#include "platform/hand_on_signals_linux.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace platform {
namespace {

// A handler reaches nothing but these, and this process waits for one program at most: the
// program signals go on to, one that came before it was named, and what came at all.
std::atomic<pid_t> g_program{0};
std::atomic<int> g_unsent{0};
std::atomic<bool> g_ending{false};
std::atomic<bool> g_keys{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

constexpr int kKeys[] = {SIGINT, SIGQUIT};
constexpr int kPassedOn[] = {SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP};
constexpr int kHeld[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP};
constexpr int kHeldCount = sizeof kHeld / sizeof kHeld[0];

// Only calls that are safe in a signal handler.
void NoteKey(int, siginfo_t*, void*) { g_keys.store(true); }

void PassOn(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  // The terminal's hang-up and Ctrl+Z go to its whole foreground group, the program with it.
  const bool to_group = info != nullptr && info->si_code == SI_KERNEL && (sig == SIGHUP || sig == SIGTSTP);
  const pid_t program = g_program.load();
  // A program that signals its parent did not mean itself.
  const bool from_program = info != nullptr && info->si_code <= 0 && program > 0 && info->si_pid == program;
  if (sig != SIGTSTP) g_ending.store(true);
  if (!to_group && !from_program) {
    if (program > 0) kill(program, sig);
    else g_unsent.store(sig);
  }
  errno = saved;
}

// Whether program is stopped now, as /proc tells; stopped too when /proc cannot tell, so that
// a program is never left stopped for want of it.
bool StillStopped(pid_t program) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(program));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char text[512];
  ssize_t n;
  while ((n = read(fd, text, sizeof text - 1)) < 0 && errno == EINTR) {
  }
  close(fd);
  if (n <= 0) return true;
  text[n] = '\0';
  // "pid (name) S ...": the name may hold anything, the state follows its last ')'.
  const char* close_paren = std::strrchr(text, ')');
  if (close_paren == nullptr || close_paren[1] != ' ') return true;
  return close_paren[2] == 'T';
}

}  // namespace

std::shared_ptr<const void> HoldSignalsForProgram() {
  struct Saved {
    struct sigaction before[kHeldCount] {};
    bool set[kHeldCount] = {};
    ~Saved() {
      for (int i = 0; i < kHeldCount; ++i) {
        if (set[i]) sigaction(kHeld[i], &before[i], nullptr);
      }
    }
  };
  std::shared_ptr<Saved> saved;
  try {
    saved = std::make_shared<Saved>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  g_program.store(0);
  g_unsent.store(0);
  g_ending.store(false);
  g_keys.store(false);
  sigset_t held;
  sigemptyset(&held);
  for (const int sig : kHeld) sigaddset(&held, sig);
  for (int i = 0; i < kHeldCount; ++i) {
    const int sig = kHeld[i];
    // Ignored stays ignored, as the launcher left it (and as the program gets it).
    if (sigaction(sig, nullptr, &saved->before[i]) != 0 || saved->before[i].sa_handler == SIG_IGN) continue;
    bool key = false;
    for (const int k : kKeys) key = key || k == sig;
    struct sigaction action {};
    action.sa_sigaction = key ? NoteKey : PassOn;
    action.sa_mask = held;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    saved->set[i] = sigaction(sig, &action, nullptr) == 0;
  }
  static_assert(sizeof kKeys / sizeof kKeys[0] + sizeof kPassedOn / sizeof kPassedOn[0] == kHeldCount);
  return saved;
}

void SignalsGoTo(pid_t program) {
  g_program.store(program);
  if (program <= 0) return;
  const int unsent = g_unsent.exchange(0);
  if (unsent != 0) kill(program, unsent);
}

SignalsSeen SignalsSeenWhileHeld() { return SignalsSeen{g_ending.load(), g_keys.load()}; }

void StopAsProgramStopped(pid_t program, int sig) {
  if (!StillStopped(program)) return;
  struct sigaction before {};
  const bool stoppable = sig != SIGSTOP;
  if (stoppable) {
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(sig, &stop, &before);
  }
  sigset_t only, mask;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, &mask);
  // Returns once this process is continued (or at once where the kernel drops the stop: a
  // group no shell watches, as the program's own stop would have been dropped too).
  raise(sig);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (stoppable) sigaction(sig, &before, nullptr);
  if (StillStopped(program)) kill(program, SIGCONT);
}

}  // namespace platform
