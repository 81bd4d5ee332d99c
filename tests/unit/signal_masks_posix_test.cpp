/*
 * Checks two ways of obtaining a process's ignored and blocked signal masks. The first test parses
 * made-up status texts, so it depends on nothing in the running process. The second changes the
 * test process's own signal state, compares the kernel's masks with what sigaction and
 * pthread_sigmask report, and restores the state before it can skip or check anything.
 */
#include "platform/signal_masks_linux.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

using platform::SignalMasks;
using platform::SignalMasksOfStatus;

namespace {

// What a status file may hold, and what is read from it: both masks or nothing.
TEST(SignalMasks, ReadsBothMasksOrNothing) {
  struct Case {
    const char* name;
    std::string status;
    std::optional<SignalMasks> expected;
  };
  const std::string head = "Name:\ttarvel\nSigQ:\t0/96352\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\n";
  // Expected values give the ignored mask first, though most texts list SigBlk first: SigBlk 0x200
  // and SigIgn 0x1000 become {0x1000, 0x200}.
  const Case cases[] = {
      {"both", head + "SigBlk:\t0000000000000200\nSigIgn:\t0000000000001000\nSigCgt:\t0\n",
       SignalMasks{0x1000, 0x200}},
      {"upper-case digits, all 64 signals", head + "SigBlk:\tFFFFFFFFFFFFFFFF\nSigIgn:\t8000000000000001\n",
       SignalMasks{0x8000000000000001, ~uint64_t{0}}},
      {"at the very start, spaces", "SigIgn: 1\nSigBlk: 2", SignalMasks{1, 2}},
      {"a name only inside another line", "XSigIgn:\t1\nSigBlk:\t2\n", std::nullopt},
      {"no blocked line", head + "SigIgn:\t0000000000001000\n", std::nullopt},
      {"no digits", "SigIgn:\t\nSigBlk:\t0\n", std::nullopt},
      {"more than 64 bits", "SigIgn:\t10000000000000000\nSigBlk:\t0\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SignalMasks> read = SignalMasksOfStatus(c.status);
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (!read) continue;
    EXPECT_EQ(read->ignored, c.expected->ignored);
    EXPECT_EQ(read->blocked, c.expected->blocked);
  }
}

// The kernel's masks say what the C library says for the signals both know.
TEST(SignalMasks, TheKernelsMasksAgreeWithTheCLibrary) {
  struct sigaction before_usr2 {};
  sigaction(SIGUSR2, nullptr, &before_usr2);
  sigset_t before_mask;
  signal(SIGUSR2, SIG_IGN);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // Blocks SIGUSR1 and saves the earlier mask in one call; SIGUSR1 and SIGUSR2 differ so that
  // swapped masks would show.
  pthread_sigmask(SIG_BLOCK, &usr1, &before_mask);

  const std::optional<SignalMasks> masks = platform::KernelSignalMasks();
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  // Mismatches are collected as text and checked only after the signal state is restored.
  std::string differ;
  if (masks) {
    for (int sig = 1; sig < SIGRTMIN; ++sig) {
      // glibc keeps 32 and 33 for its own threads and its sigaction refuses them, so there is
      // nothing to compare.
      if (sig == 32 || sig == 33) continue;
      struct sigaction action {};
      sigaction(sig, nullptr, &action);
      if (masks->Ignores(sig) != (action.sa_handler == SIG_IGN)) differ += " ignored " + std::to_string(sig);
      if (masks->Blocks(sig) != (sigismember(&blocked, sig) == 1)) differ += " blocked " + std::to_string(sig);
    }
  }
  // Must come before GTEST_SKIP, which returns from the test and would leave later tests with the
  // changed signals.
  pthread_sigmask(SIG_SETMASK, &before_mask, nullptr);
  sigaction(SIGUSR2, &before_usr2, nullptr);
  if (!masks) GTEST_SKIP() << "no /proc";
  EXPECT_TRUE(masks->Ignores(SIGUSR2));
  EXPECT_TRUE(masks->Blocks(SIGUSR1));
  EXPECT_EQ(differ, "");
}

}  // namespace
