#include "text/stdin_lines.h"

#include <cstring>

#include "text/line_end.h"

namespace text {
namespace {

constexpr char kSub = 26;

// Index of the first c in p[from, n), or n.
size_t FindFrom(const char* p, size_t from, size_t n, char c) {
  const void* hit = std::memchr(p + from, c, n - from);
  return hit == nullptr ? n : static_cast<size_t>(static_cast<const char*>(hit) - p);
}

}  // namespace

bool StdInLines::Feed(std::string_view piece) {
  const char* p = piece.data();
  const size_t n = piece.size();
  size_t i = 0;
  // The next LF and byte 26 are remembered until passed, so that a piece full of lone CRs is
  // not searched to its end for them once per CR.
  size_t next_lf = 0;
  size_t next_sub = 0;
  bool lf_known = false;
  bool sub_known = false;
  while (i < n) {
    switch (state_) {
      case State::Ended:
        return false;
      case State::LineStart:
        if (p[i] == kSub) {
          state_ = State::Ended;
          return false;
        }
        state_ = State::InLine;
        break;
      case State::InLine: {
        if (!lf_known || next_lf < i) next_lf = FindFrom(p, i, n, '\n'), lf_known = true;
        if (!sub_known || next_sub < i) next_sub = FindFrom(p, i, n, kSub), sub_known = true;
        const size_t stop = FindFrom(p, i, next_lf < next_sub ? next_lf : next_sub, '\r');
        out_.Append({p + i, stop - i});
        i = stop;
        if (i == n) break;
        char c = p[i++];
        if (c == '\n') {
          out_.Append(kCrLf);
          state_ = State::LineStart;
        } else if (c == '\r') {
          state_ = State::PendingCr;
        } else {
          out_.Append(kCrLf);
          state_ = State::Skipping;
        }
        break;
      }
      case State::PendingCr:
        // A CR counts only as part of CR LF; alone it is dropped and the line goes on.
        if (p[i] == '\n') {
          ++i;
          out_.Append(kCrLf);
          state_ = State::LineStart;
        } else {
          state_ = State::InLine;
        }
        break;
      case State::Skipping:
        if (!lf_known || next_lf < i) next_lf = FindFrom(p, i, n, '\n'), lf_known = true;
        i = next_lf < n ? next_lf + 1 : n;
        if (next_lf < n) state_ = State::LineStart;
        break;
    }
  }
  return state_ != State::Ended;
}

void StdInLines::Finish() {
  if (state_ == State::InLine || state_ == State::PendingCr) out_.Append(kCrLf);
  state_ = State::Ended;
}

}  // namespace text
