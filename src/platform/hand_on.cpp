#include "platform/hand_on.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/hand_on_system.h"

namespace platform {

std::string HandOnRefusal(const std::string& path, int error) {
  const std::string why = error == kHandOnIsSelf ? "it is this program itself" : std::strerror(error);
  return "cannot hand on to " + path + ": " + why;
}

int HandOnExitCode(int error) { return error == ENOENT || error == ENOTDIR ? 127 : 126; }

bool ReadStdInLinesFeeding(const ProcessStart& start, const ProgramFeed& feed, const LineTextOut& out,
                           const LineTextOut& received) {
  if (!start.stdin_usable) return false;
  bool feeding = true;
  auto pass = [&feeding, &feed](const char* bytes, std::ptrdiff_t n) {
    // A program that closed its end is fed no more; the input is still read and recorded.
    if (feeding && n > 0) feeding = feed({bytes, static_cast<size_t>(n)});
  };
  const bool read = ReadLines(
      [&pass](char* into, size_t n) {
        const std::ptrdiff_t got = ReadStdInBlock(into, n);
        pass(into, got);
        return got;
      },
      out, received);
  // The line rules end at a byte 26; the program still gets everything after it.
  constexpr size_t kBlock = size_t{64} << 10;
  std::unique_ptr<char[]> block(feeding ? new (std::nothrow) char[kBlock] : nullptr);
  while (block && feeding) {
    const std::ptrdiff_t got = ReadStdInBlock(block.get(), kBlock);
    if (got <= 0) break;
    pass(block.get(), got);
  }
  return read;
}

}  // namespace platform
