// The status line beside Exit: the words of a program handed on, and the line fitted to the
// room beside Exit. Each shell measures text in its own font and asks here; the state and the
// exit code always stay, the program's path gives way first, shortened in its middle.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace view {

/// "Handed on to PATH (pid N) — STATE", STATE as HandOnRunning or HandOnEnded give it.
std::string HandOnStatus(std::string_view path, long long pid, std::string_view state);
inline constexpr std::string_view kHandOnRunning = "running";
/// "ended by signal N" when signal is not 0, else "ended with exit code N".
std::string HandOnEnded(int signal, int exit_code);

/// The width of UTF-8 text in pixels as the shell draws it.
using TextWidth = std::function<int(std::string_view utf8)>;

/// line as it fits into width pixels. A hand-on's line (HandOnStatus) keeps its state whole:
/// it loses first the middle of the path (an ellipsis in its place), then its opening words
/// and the pid, then the words around the exit code ("exit code 3"), then the path, down to
/// the state alone ("exit code 3", "signal 9", "running"). A refusal ("cannot hand on to
/// PATH: why") loses the middle of its path, then the path ("cannot hand on: why"). Any other
/// line, or one that fits, comes back as it is; so does the leanest form when even that is
/// wider than width.
std::string FitStatusLine(std::string_view line, int width, const TextWidth& measure);

/// Pixels between the status line's end and the note at the bar's right end.
inline constexpr int kNoteGap = 8;

/// The status line and the note while the view shows edits, the note at the right end of the
/// same width pixels.
struct LineBesideNote {
  std::string line;       // line fitted to the room left of the note and its gap
  std::string_view note;  // empty when not even the note's leanest form has room
};

/// The note (kEditedNote) gives way before the status line's state does: the longest of its
/// forms ("Edited: not the report (Ctrl+R: back to it)", "Edited (Ctrl+R)", "Edited") that
/// leaves room for line's leanest form, or none. With no line the note is whole.
LineBesideNote FitBesideNote(std::string_view line, int width, const TextWidth& measure);

}  // namespace view
