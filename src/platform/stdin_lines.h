// Standard input as line text: the line rules, and reading a descriptor by them.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/large_buffer.h"

namespace platform {

/// Turns raw input into line text, fed in pieces of any size. A line ends at LF or CR LF
/// and is appended with CR LF; a CR not followed by LF is dropped; byte 26 at the start of
/// a line ends the input, inside a line it ends that line and drops the rest of it through
/// its LF, after which reading goes on. A last line without a terminator is taken.
class StdInLines {
 public:
  explicit StdInLines(LargeBuffer& out) : out_(out) {}
  /// Feeds the next piece of input; returns false once the input has ended (byte 26).
  bool Feed(std::string_view piece);
  /// Marks the end of input, taking an unterminated last line.
  void Finish();

 private:
  enum class State { LineStart, InLine, PendingCr, Skipping, Ended };
  LargeBuffer& out_;
  State state_ = State::LineStart;
};

/// Reads fd to its end by the line rules, appending the line text to text. On a read error,
/// or an fd that can't be read at all, text is left as it was and false is returned.
bool AppendLinesFromFd(int fd, LargeBuffer& text);

/// Bytes the input on fd is expected to hold from here on (0 when unknown or empty).
size_t ExpectedInputSize(int fd);

}  // namespace platform
