// Finding text in a line as the view shows it: what a person types is what they see, so stray
// bytes are found as U+FFFD, controls as their pictures. ASCII letters match in either case.
// Works on a window of the line at a time, so that a line of a GiB costs no copy of itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace view {

/// A match in a line's bytes: [start, end).
struct LineMatch {
  size_t start = 0;
  size_t end = 0;
};

/// What is still to be looked at in a line: matches starting in [from, to). Both ends are
/// character starts (as every place of the view is).
struct LineSpan {
  size_t from = 0;
  size_t to = 0;
  bool Empty() const { return from >= to; }
};

/// needle with ASCII letters lowered: the form the finders take.
std::string FoldedNeedle(std::string_view utf8);

/// Looks at about budget bytes of span (at least one character) for the first match of needle
/// (folded) that starts in span, or with last the last; span is left as what has not been
/// looked at yet (empty once all of it has). A match may end beyond span.
std::optional<LineMatch> FindInLine(std::string_view line, std::string_view needle, bool last, LineSpan& span,
                                    size_t budget);

}  // namespace view
