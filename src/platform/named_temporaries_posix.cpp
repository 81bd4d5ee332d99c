#include "platform/named_temporaries.h"
#include "platform/named_temporaries_posix.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace platform {
namespace {

// The one piece of process-wide state of the platform layer: a signal handler can reach
// nothing else, and may neither allocate nor lock, so the names of the named temporary files
// wait in fixed slots. A slot's name is written while the slot is kMaking and read only by
// whoever turned it from kListed to kRemoving.
enum SlotState : int { kFree, kMaking, kListed, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  char name[PATH_MAX] = {};
};

constexpr int kSlots = 32;  // far more than a run ever has open at once
// Zero at load, never initialised at run time: a start that makes no temporary file touches none
// of these pages.
constinit Slot g_slots[kSlots];
std::atomic<bool> g_ending{false};  // once set, no name is made any more
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The signals that end the process by default and that users and sessions send to end it.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

// Fills the trailing XXXXXX of pattern with letters and digits that differ from call to call.
void DrawName(std::string& pattern) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Shared by every thread that makes a name.
  static std::atomic<unsigned long> counter{0};
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long bits = static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL ^
                            (static_cast<unsigned long long>(getpid()) << 20) ^ (++counter * 40503ULL);
  for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
    pattern[i] = kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
}

bool Past(const timespec& deadline) {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Only calls that are safe in a signal handler. A slot being made or removed belongs to
// another thread, which has the ending signals blocked meanwhile and so goes on: it is waited
// for, though not for ever, so that a file system that hangs cannot keep the process alive.
void RemoveListed() {
  g_ending.store(true);
  timespec deadline {};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += 2;
  for (Slot& slot : g_slots) {
    for (;;) {
      int state = slot.state.load();
      if (state == kFree) break;
      if (state == kListed) {
        if (!slot.state.compare_exchange_strong(state, kRemoving)) continue;
        unlink(slot.name);
        slot.state.store(kFree);
        break;
      }
      if (Past(deadline)) break;
      sched_yield();
    }
  }
}

// Removes the names, then ends the process by the signal's default action: it is still
// blocked here, and arrives once the handler returns.
void EndBySignal(int sig) {
  const int saved = errno;
  RemoveListed();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  raise(sig);
  errno = saved;
}

}  // namespace

ListedName::ListedName(ListedName&& other) noexcept : name_(std::move(other.name_)), slot_(other.slot_) {
  other.name_.clear();
  other.slot_ = -1;
}

ListedName& ListedName::operator=(ListedName&& other) noexcept {
  if (this != &other) {
    Unlist();
    name_ = std::move(other.name_);
    slot_ = other.slot_;
    other.name_.clear();
    other.slot_ = -1;
  }
  return *this;
}

void ListedName::Unlist() noexcept {
  if (slot_ < 0) return;
  // Fails only when an end under way has taken the slot over.
  int listed = kListed;
  g_slots[slot_].state.compare_exchange_strong(listed, kFree);
  slot_ = -1;
}

std::string TemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] == '/' ? dir : "/tmp";
}

ListedName MakeListedName(const std::string& pattern, const std::function<bool(const char* name)>& make) {
  ListedName made;
  if (pattern.size() < 6) return made;
  // A handler on this thread would wait for this very slot.
  const sigset_t ending = EndingSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0 && pattern.size() < PATH_MAX; ++i) {
    int free = kFree;
    if (g_slots[i].state.compare_exchange_strong(free, kMaking)) slot = i;
  }
  // After taking the slot: an end that began before is seen here, one that begins after
  // sees the slot.
  if (!g_ending.load()) {
    std::string name = pattern;
    for (int attempt = 0; attempt < 100; ++attempt) {
      DrawName(name);
      if (slot >= 0) std::memcpy(g_slots[slot].name, name.c_str(), name.size() + 1);
      if (make(name.c_str())) {
        made = ListedName(std::move(name), slot);
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  const int error = errno;
  if (slot >= 0) g_slots[slot].state.store(made ? kListed : kFree);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return made;
}

void RemoveNamedTemporaries() {
  // A signal arriving meanwhile would wait for the slot this thread is removing.
  const sigset_t ending = EndingSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  RemoveListed();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void RemoveNamedTemporariesOnSignals() {
  const sigset_t ending = EndingSignals();
  for (const int sig : kEndingSignals) {
    // Ignored stays ignored (and reaches a program handed on or executed as such); a handler
    // reverts to the default across exec by itself.
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = EndBySignal;
    action.sa_mask = ending;
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace platform
