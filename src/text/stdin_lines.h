// Standard input as line text: the line rules, as a state machine over pieces of input.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/large_buffer.h"

namespace text {

/// Turns raw input into line text, fed in pieces of any size. A line ends at LF or CR LF
/// and is appended with CR LF; a CR not followed by LF is dropped; byte 26 at the start of
/// a line ends the input, inside a line it ends that line and drops the rest of it through
/// its LF, after which reading goes on. A last line without a terminator is taken.
class StdInLines {
 public:
  explicit StdInLines(platform::LargeBuffer& out) : out_(out) {}
  /// Feeds the next piece of input; returns false once the input has ended (byte 26).
  bool Feed(std::string_view piece);
  /// Marks the end of input, taking an unterminated last line.
  void Finish();

 private:
  enum State : unsigned char { kLineStart, kInLine, kSkipping, kEnded };
  platform::LargeBuffer& out_;
  State state_ = kLineStart;
};

}  // namespace text
