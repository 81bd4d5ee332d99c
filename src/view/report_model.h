// What the report view holds apart from any toolkit: the report's lines with the edits laid
// over them, the cursor, the selection, and the edit commands, all in bytes of the lines.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/report_lines.h"
#include "view/shown_text.h"

namespace view {

/// A place in the text: a line and a byte offset in it, at a character's start.
struct Pos {
  size_t line = 0;
  size_t byte = 0;
  bool operator==(const Pos&) const = default;
  bool operator<(const Pos& o) const { return line != o.line ? line < o.line : byte < o.byte; }
};

/// The report as a person reads and edits it in a view. The original bytes are shared, never
/// copied or changed; edits live beside them and are never saved.
class ReportModel {
 public:
  /// Lines longer than this many bytes are laid out in rows of a fixed number of bytes.
  static constexpr size_t kHugeLine = size_t{16} << 10;

  /// Replaces the whole content with bytes, which owner keeps alive; drops every edit and the
  /// selection, and finds the lines of the first first_bytes (the rest by IndexSome). The LFs
  /// at value_breaks (in order) are a value's own and start no row: they show as symbols.
  void SetReport(std::shared_ptr<const void> owner, std::string_view bytes, size_t first_bytes,
                 std::vector<size_t> value_breaks = {});
  /// Finds lines in at most max_bytes more; true once every line is known. Where the report
  /// is a mapped file, the pages passed are let go of as it goes, so the resident size stays
  /// bounded; the file still holds them and what is shown brings its pages back.
  bool IndexSome(size_t max_bytes);
  /// Finds every line that is still unknown.
  void FinishIndexing();
  bool Complete() const { return lines_.Complete(); }

  const text::ReportLines& Lines() const { return lines_; }
  size_t LineCount() const { return lines_.LineCount(); }
  std::string_view Line(size_t n) const { return lines_.Line(n); }
  /// The end of the last line known.
  Pos End() const;

  Pos Cursor() const { return cursor_; }
  Pos Anchor() const { return anchor_; }
  bool HasSelection() const { return anchor_ != cursor_; }
  /// The selection in order: first <= second.
  std::pair<Pos, Pos> Selection() const;
  /// Moves the cursor to pos (kept within the text); without extend the selection goes.
  void SetCursor(Pos pos, bool extend);
  /// Everything, every line found first.
  void SelectAll();

  /// One character before or after pos, across line ends; pos itself at either end.
  Pos Before(Pos pos) const;
  Pos After(Pos pos) const;
  /// Where Left and Right take the cursor: a selection collapses to its side first.
  Pos KeyLeft(bool extend) const;
  Pos KeyRight(bool extend) const;
  /// The word (a run of letters, digits, '_' and non-ASCII characters) around pos.
  std::pair<Pos, Pos> WordAt(Pos pos) const;

  /// Types utf8 in place of the selection; CR LF, CR and LF each start a new line.
  void InsertText(std::string_view utf8);
  /// Removes the selection, else the character before (Backspace) or after (Delete) the cursor.
  void Backspace();
  void DeleteForward();
  void DeleteSelection();

  /// The selection as shown, lines joined by "\n", appended to out (see AppendShownUtf8To).
  template <typename Out>
  void AppendSelected(Out& out) const;
  /// The lines from..to (to excluded) as shown, joined by "\n", in UTF-8.
  std::string ShownLines(size_t from, size_t to) const;

 private:
  void DeleteRange(Pos from, Pos to);

  std::shared_ptr<const void> owner_;
  text::ReportLines lines_;
  Pos cursor_;
  Pos anchor_;
};

template <typename Out>
void ReportModel::AppendSelected(Out& out) const {
  const auto [from, to] = Selection();
  if (from == to) return;
  // Unedited, the selection is one run of the report's bytes: room for it all up front.
  if (!lines_.Edited()) out.reserve(static_cast<decltype(out.size())>(Line(to.line).data() + to.byte - Line(from.line).data() - from.byte));
  for (size_t line = from.line; line <= to.line; ++line) {
    const std::string_view bytes = Line(line);
    const size_t start = line == from.line ? from.byte : 0;
    const size_t end = line == to.line ? to.byte : bytes.size();
    AppendShownUtf8To(bytes.substr(start, end - start), out);
    if (line != to.line) out.append("\n", 1);
  }
}

}  // namespace view
