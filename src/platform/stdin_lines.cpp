/*
 * Runs raw input through a state machine and appends the resulting line text to out_. The state
 * outlives each Feed, so a CR LF pair or a line being skipped may be split between pieces. Finish
 * has to follow the last piece, or an unterminated line lacks its CR LF.
 */
#include "platform/stdin_lines.h"

#include <cstring>

namespace platform {
namespace {

constexpr char kSub = 26;
constexpr std::string_view kLineEnd = "\r\n";

// Index of the first LF, CR or byte 26 in p[0, n), or n.
size_t FindLineBreakOrSpecial(const char* p, size_t n) {
  // Each search covers only what precedes the nearest hit so far: for "ab", CR, "cd", LF, end goes
  // from 6 to 5 to 2.
  size_t end = n;
  if (const void* lf = std::memchr(p, '\n', end)) end = static_cast<size_t>(static_cast<const char*>(lf) - p);
  if (const void* cr = std::memchr(p, '\r', end)) end = static_cast<size_t>(static_cast<const char*>(cr) - p);
  if (const void* sub = std::memchr(p, kSub, end)) end = static_cast<size_t>(static_cast<const char*>(sub) - p);
  return end;
}

}  // namespace

bool StdInLines::Feed(std::string_view piece) {
  const char* p = piece.data();
  const size_t n = piece.size();
  size_t i = 0;
  while (i < n) {
    switch (state_) {
      case State::Ended:
        return false;
      case State::LineStart:
        if (p[i] == kSub) {
          state_ = State::Ended;
          return false;
        }
        // Nothing is consumed here, so InLine sees the first byte, even the LF of an empty line.
        state_ = State::InLine;
        break;
      case State::InLine: {
        size_t run = FindLineBreakOrSpecial(p + i, n - i);
        out_.Append({p + i, run});
        i += run;
        if (i == n) break;
        char c = p[i++];
        if (c == '\n') {
          out_.Append(kLineEnd);
          state_ = State::LineStart;
        } else if (c == '\r') {
          state_ = State::PendingCr;
        } else {
          // Byte 26: the line is closed now, so Skipping appends nothing at its LF.
          out_.Append(kLineEnd);
          state_ = State::Skipping;
        }
        break;
      }
      case State::PendingCr:
        // A CR counts only as part of CR LF; alone it is dropped and the line goes on.
        if (p[i] == '\n') {
          ++i;
          out_.Append(kLineEnd);
          state_ = State::LineStart;
        } else {
          // The byte is left for InLine, so in CR CR LF the second CR waits in its turn and one CR
          // LF comes out.
          state_ = State::InLine;
        }
        break;
      case State::Skipping:
        if (const void* lf = std::memchr(p + i, '\n', n - i)) {
          i = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
          state_ = State::LineStart;
        } else {
          i = n;
        }
        break;
    }
  }
  return state_ != State::Ended;
}

void StdInLines::Finish() {
  // Input that ended with LF is at LineStart and gains no extra line.
  if (state_ == State::InLine || state_ == State::PendingCr) out_.Append(kLineEnd);
  state_ = State::Ended;
}

}  // namespace platform
