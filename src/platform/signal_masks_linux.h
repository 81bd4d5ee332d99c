// The signals a process ignores and blocks, as the kernel lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

/// Bit n-1 stands for signal n.
struct SignalMasks {
  uint64_t ignored = 0;
  uint64_t blocked = 0;
  bool Ignores(int sig) const { return sig >= 1 && sig <= 64 && ((ignored >> (sig - 1)) & 1) != 0; }
  bool Blocks(int sig) const { return sig >= 1 && sig <= 64 && ((blocked >> (sig - 1)) & 1) != 0; }
};

/// This process's masks from /proc/self/status, in one read (instead of a call per signal),
/// signals 32 and 33 included, which the C library keeps to itself; nothing where /proc can't
/// tell.
std::optional<SignalMasks> KernelSignalMasks();

/// The masks in the text of a /proc/PID/status file; nothing when either line is missing or
/// malformed.
std::optional<SignalMasks> SignalMasksOfStatus(std::string_view status);

}  // namespace platform
