/*
 * Runs the cursor, selection and edit commands over a report whose lines are found in steps. Every
 * edit command and SelectAll finish the indexing first, so End and the line numbers they use cover
 * the whole report. Edits rebuild the touched lines as new strings, hand them to lines_.Replace,
 * and leave cursor and anchor together at the place where typing goes on. Cursor moves such as
 * KeyLeft only compute a place; SetCursor stores it.
 */
#include "view/report_model.h"

#include <algorithm>
#include <vector>

#include "platform/spill_store.h"
#include "text/utf8_sequence.h"

namespace view {

void ReportModel::SetReport(std::shared_ptr<const void> owner, std::string_view bytes, size_t first_bytes,
                            std::vector<size_t> value_breaks) {
  // The old owner is let go of only after Reset, so the bytes lines_ was reading stay alive until
  // it has moved to the new ones.
  lines_.Reset(bytes, kHugeLine, std::move(value_breaks));
  owner_ = std::move(owner);
  lines_.IndexSome(first_bytes);
  cursor_ = anchor_ = {};
}

bool ReportModel::IndexSome(size_t max_bytes) {
  constexpr size_t kReleaseStep = size_t{4} << 20;
  bool done = lines_.Complete();
  for (size_t left = max_bytes; !done && left > 0;) {
    // A large request is split so that pages are released between steps: 10 MiB runs as 4, 4 and 2
    // MiB, and at most one step's pages build up.
    const size_t step = std::min(left, kReleaseStep);
    const size_t from = lines_.Indexed();
    done = lines_.IndexSome(step);
    platform::ReleaseMappedPages(owner_, lines_.Original().substr(from, lines_.Indexed() - from));
    left -= step;
  }
  return done;
}

void ReportModel::FinishIndexing() {
  while (!IndexSome(size_t{1} << 30)) {
  }
}

Pos ReportModel::End() const {
  const size_t count = LineCount();
  if (count == 0) return {};
  return {count - 1, Line(count - 1).size()};
}

std::pair<Pos, Pos> ReportModel::Selection() const {
  return anchor_ < cursor_ ? std::pair{anchor_, cursor_} : std::pair{cursor_, anchor_};
}

void ReportModel::SetCursor(Pos pos, bool extend) {
  const size_t count = LineCount();
  if (count == 0) {
    pos = {};
  } else if (pos.line >= count) {
    // A line not yet found also lands here, so the cursor goes to the end of what is known so far.
    pos = End();
  } else {
    pos.byte = std::min(pos.byte, Line(pos.line).size());
  }
  cursor_ = pos;
  if (!extend) anchor_ = pos;
}

void ReportModel::SelectAll() {
  FinishIndexing();
  anchor_ = {};
  cursor_ = End();
}

Pos ReportModel::Before(Pos pos) const {
  if (pos.byte > 0) return {pos.line, text::PreviousCharacter(Line(pos.line), pos.byte)};
  if (pos.line > 0) return {pos.line - 1, Line(pos.line - 1).size()};
  return pos;
}

Pos ReportModel::After(Pos pos) const {
  if (pos.line >= LineCount()) return pos;
  const std::string_view line = Line(pos.line);
  if (pos.byte < line.size()) return {pos.line, text::NextCharacter(line, pos.byte)};
  if (pos.line + 1 < LineCount()) return {pos.line + 1, 0};
  return pos;
}

Pos ReportModel::KeyLeft(bool extend) const {
  if (!extend && HasSelection()) return Selection().first;
  return Before(cursor_);
}

Pos ReportModel::KeyRight(bool extend) const {
  if (!extend && HasSelection()) return Selection().second;
  return After(cursor_);
}

std::pair<Pos, Pos> ReportModel::WordAt(Pos at) const {
  if (at.line >= LineCount()) return {at, at};
  const std::string_view line = Line(at.line);
  auto word_byte = [&](size_t pos) {
    const unsigned char c = static_cast<unsigned char>(line[pos]);
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  // Bounded, so that a word of a GiB costs no more than a click should.
  size_t start = at.byte;
  size_t end = at.byte;
  while (start > 0 && at.byte - start < 4096 && word_byte(start - 1)) --start;
  while (end < line.size() && end - at.byte < 4096 && word_byte(end)) ++end;
  // The 4096-byte limit can stop start inside a multi-byte character; one character back and one
  // forward puts it on a boundary.
  start = start > 0 ? text::NextCharacter(line, text::PreviousCharacter(line, start)) : 0;
  if (start > at.byte) start = at.byte;
  return {{at.line, start}, {at.line, std::min(end, line.size())}};
}

void ReportModel::DeleteRange(Pos from, Pos to) {
  if (from == to) return;
  std::string joined(Line(from.line).substr(0, from.byte));
  joined += Line(to.line).substr(to.byte);
  lines_.Replace(from.line, to.line - from.line + 1, {std::move(joined)});
  cursor_ = anchor_ = from;
}

void ReportModel::DeleteSelection() {
  FinishIndexing();
  const auto [from, to] = Selection();
  DeleteRange(from, to);
}

void ReportModel::Backspace() {
  FinishIndexing();
  // Selects one character for DeleteSelection to remove. At the start of the text Before returns
  // the cursor itself, so the selection stays empty and nothing is deleted.
  if (!HasSelection()) anchor_ = Before(cursor_);
  DeleteSelection();
}

void ReportModel::DeleteForward() {
  FinishIndexing();
  if (!HasSelection()) anchor_ = After(cursor_);
  DeleteSelection();
}

void ReportModel::InsertText(std::string_view typed) {
  FinishIndexing();
  DeleteSelection();
  if (LineCount() == 0) return;
  const std::string_view line = Line(cursor_.line);
  const std::string tail(line.substr(cursor_.byte));
  std::vector<std::string> parts;
  std::string current(line.substr(0, cursor_.byte));
  for (size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // Taken before the tail is joined on, so the cursor ends right behind the typed text: "a\nb"
  // typed at {5, 2} gives one finished part and "b", hence {6, 1}.
  const Pos after{cursor_.line + parts.size(), current.size()};
  current += tail;
  parts.push_back(std::move(current));
  lines_.Replace(cursor_.line, 1, std::move(parts));
  cursor_ = anchor_ = after;
}

std::string ReportModel::ShownLines(size_t from, size_t to) const {
  std::string out;
  // A range past the last known line is cut short, and one that starts there gives an empty
  // string.
  to = std::min(to, LineCount());
  for (size_t line = from; line < to; ++line) {
    AppendShownUtf8(Line(line), out);
    if (line + 1 < to) out += '\n';
  }
  return out;
}

}  // namespace view
