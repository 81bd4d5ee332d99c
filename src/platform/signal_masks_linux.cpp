#include "platform/signal_masks_linux.h"

#include <cerrno>
#include <cctype>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/owned_fd_posix.h"

namespace platform {
namespace {

// One mask line ("SigIgn:\t0000000000001000").
std::optional<uint64_t> StatusMask(std::string_view status, std::string_view name) {
  size_t at = status.find(name);
  while (at != std::string_view::npos && at > 0 && status[at - 1] != '\n') at = status.find(name, at + 1);
  if (at == std::string_view::npos) return std::nullopt;
  size_t pos = at + name.size();
  while (pos < status.size() && (status[pos] == '\t' || status[pos] == ' ')) ++pos;
  uint64_t mask = 0;
  size_t digits = 0;
  for (; pos < status.size() && std::isxdigit(static_cast<unsigned char>(status[pos])) != 0; ++pos, ++digits) {
    const char ch = status[pos];
    mask = mask << 4 | static_cast<uint64_t>(ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10);
  }
  if (digits == 0 || digits > 16) return std::nullopt;
  return mask;
}

}  // namespace

std::optional<SignalMasks> SignalMasksOfStatus(std::string_view status) {
  const std::optional<uint64_t> ignored = StatusMask(status, "SigIgn:");
  const std::optional<uint64_t> blocked = StatusMask(status, "SigBlk:");
  if (!ignored || !blocked) return std::nullopt;
  return SignalMasks{*ignored, *blocked};
}

std::optional<SignalMasks> KernelSignalMasks() {
  const OwnedFd fd(open("/proc/self/status", O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  // The whole file is a few kilobytes; the masks come well before its end.
  std::string status;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || status.size() > (size_t{1} << 16)) break;
    status.append(buffer, static_cast<size_t>(n));
  }
  return SignalMasksOfStatus(status);
}

}  // namespace platform
