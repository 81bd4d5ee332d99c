// Standard input as line text: the line rules, as a state machine over pieces of input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// Turns raw input into line text, fed in pieces of any size. A line ends at LF or CR LF
/// and is written with CR LF; a CR not followed by LF is dropped; byte 26 at the start of
/// a line ends the input, inside a line it ends that line and drops the rest of it through
/// its LF, after which reading goes on. A last line without a terminator is taken.
class StdInLines {
 public:
  /// How blocks dense with line ends and bytes 26 are worked: the fastest way this processor
  /// has, or the way every processor has (the same text, so both can be tested anywhere).
  enum class DenseBlocks : unsigned char { kFastest, kBaseline };
  explicit StdInLines(DenseBlocks way = DenseBlocks::kFastest) : way_(way) {}

  /// The room Feed needs at out for a piece of n bytes.
  static constexpr size_t OutputRoom(size_t n) { return 2 * n + 32; }
  /// Writes the line text of the next piece to out (OutputRoom(piece.size()) bytes) and
  /// returns how many bytes it wrote. Once a byte 26 has ended the input, ended() is true and
  /// the rest of the input is ignored.
  size_t Feed(std::string_view piece, char* out);
  bool ended() const { return state_ == kEnded; }
  /// Ends the input: the line end an unterminated last line still needs, or nothing.
  std::string_view Finish();

 private:
  enum State : unsigned char { kLineStart, kInLine, kSkipping, kEnded };
  State state_ = kLineStart;
  DenseBlocks way_;
};

/// The line text of a whole input given at once.
std::string LinesOf(std::string_view input);

}  // namespace text
