#include "app/win32/report_view_win32.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <usp10.h>

#include "app/win32/report_view_accessible_win32.h"
#include "text/utf8_sequence.h"
#include "view/report_model.h"
#include "view/row_layout.h"
#include "view/shown_text.h"
#include "view/view_limits.h"

using view::Pos;
using view::Row;

namespace {

using view::kFirstIndexStep;
using view::kIndexStep;
using view::kMaxSegments;
using view::kMaxSegmentUnits;

constexpr int kMargin = 4;
// Up to this size WM_GETTEXT gives the whole report, as an edit control would; beyond it the
// lines on screen, so that no request decodes a GiB.
constexpr size_t kWholeTextLimit = size_t{1} << 20;
constexpr UINT_PTR kIndexTimer = 1;
constexpr UINT_PTR kDragTimer = 2;
enum MenuCommand : UINT { kCopy = 1, kPaste, kSelectAll, kCopyCommand };

// A laid-out piece of a line: the whole of a short line with the rows it wraps into, or one
// row of a long line. Each row is its own Uniscribe analysis, made on the view's memory DC.
struct Segment {
  std::u16string text;
  std::vector<uint32_t> byte_of;  // line byte of each UTF-16 unit, and the end
  size_t first_byte = 0;
  size_t end_byte = 0;
  std::vector<int> row_start;  // unit where each row starts, then the text's size
  std::vector<SCRIPT_STRING_ANALYSIS> analyses;
  bool right_to_left = false;

  Segment() = default;
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
  ~Segment() {
    for (SCRIPT_STRING_ANALYSIS& analysis : analyses) {
      if (analysis != nullptr) ScriptStringFree(&analysis);
    }
  }
  size_t Rows() const { return row_start.size() - 1; }
  int UnitOf(size_t byte) const {
    auto it = std::lower_bound(byte_of.begin(), byte_of.end(), static_cast<uint32_t>(byte - first_byte));
    return static_cast<int>(it - byte_of.begin());
  }
  size_t ByteOf(int unit) const {
    unit = std::clamp(unit, 0, static_cast<int>(byte_of.size()) - 1);
    return first_byte + byte_of[static_cast<size_t>(unit)];
  }
};

// The paragraph's direction, as the bidirectional algorithm finds it: its first strong letter.
bool RightToLeft(const std::u16string& text) {
  const size_t n = std::min<size_t>(text.size(), 4096);
  std::vector<WORD> types(n);
  if (n == 0 || !GetStringTypeW(CT_CTYPE2, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(n), types.data()))
    return false;
  for (WORD type : types) {
    if (type == C2_LEFTTORIGHT) return false;
    if (type == C2_RIGHTTOLEFT) return true;
  }
  return false;
}

class ReportViewWin32 {
 public:
  explicit ReportViewWin32(HWND window);
  ~ReportViewWin32();
  ReportViewWin32(const ReportViewWin32&) = delete;
  ReportViewWin32& operator=(const ReportViewWin32&) = delete;
  void SetCommand(std::string command) { command_ = std::move(command); }

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void SetReport(std::shared_ptr<const void> keeper, std::string_view report);

 private:
  void IndexStep();
  void FinishIndexing();
  void Relayout();
  void ResizeBuffer();

  Segment& SegmentAt(size_t line, size_t segment) const;
  void ClearSegments() const;
  void WrapRows(Segment& s) const;
  SCRIPT_STRING_ANALYSIS Analysis(const Segment& s, size_t row) const;
  size_t ShortRows(size_t line) const { return SegmentAt(line, 0).Rows(); }
  size_t ShortRowOf(Pos pos) const;
  int VisibleRows() const { return std::max(1, height_ / row_height_); }
  Pos PosInRow(Row row, int x) const;
  Pos PosAt(POINT point) const;
  int XOf(Pos pos) const;
  int YOf(Row row) const;

  void SetTop(Row top);
  void ScrollRows(long long delta);
  void SyncScrollBars();
  void EnsureCursorVisible();
  void UpdateCaret();
  void MoveCursor(Pos pos, bool extend);
  void Edited();
  void InsertUtf16(const wchar_t* text, size_t length);

  void SelectAll();
  void Copy();
  void CopyCommand();
  void Paste();
  std::wstring OfferedText() const;

  void Paint();
  void KeyDown(WPARAM key);
  void Char(wchar_t c);
  void Scroll(int code);
  void Wheel(int delta);
  void ContextMenu(LPARAM at);

  HWND window_;
  HDC dc_ = nullptr;  // the memory DC every analysis is made on and painted into
  HBITMAP buffer_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_font_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int row_height_ = 16;
  int char_width_ = 8;
  view::ReportModel model_;
  view::RowLayout rows_;
  Row top_;
  int goal_x_ = -1;     // kept while moving up and down
  int wheel_rest_ = 0;  // wheel units not yet scrolled
  bool dragging_ = false;
  bool focused_ = false;
  std::string command_;  // for "Copy as command"; empty when the launch insight is off
  wchar_t high_surrogate_ = 0;
  mutable std::map<std::pair<size_t, size_t>, std::unique_ptr<Segment>> segments_;
  mutable size_t segment_units_ = 0;
};

ReportViewWin32::ReportViewWin32(HWND window)
    : window_(window),
      rows_(model_, {[this](size_t line) { return ShortRows(line); }, [this](Pos pos) { return ShortRowOf(pos); }}) {
  HDC screen = GetDC(window_);
  dc_ = CreateCompatibleDC(screen);
  ReleaseDC(window_, screen);
  font_ = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  if (dc_ != nullptr) old_font_ = SelectObject(dc_, font_);
  auto empty = std::make_shared<const std::string>();
  SetReport(empty, *empty);
}

ReportViewWin32::~ReportViewWin32() {
  ClearSegments();
  if (dc_ != nullptr) {
    if (old_bitmap_ != nullptr) SelectObject(dc_, old_bitmap_);
    if (old_font_ != nullptr) SelectObject(dc_, old_font_);
    DeleteDC(dc_);
  }
  if (buffer_ != nullptr) DeleteObject(buffer_);
}

void ReportViewWin32::SetReport(std::shared_ptr<const void> keeper, std::string_view report) {
  model_.SetReport(std::move(keeper), report, kFirstIndexStep);
  top_ = {};
  goal_x_ = -1;
  Relayout();
  if (!model_.Complete()) SetTimer(window_, kIndexTimer, 0, nullptr);
}

void ReportViewWin32::IndexStep() {
  bool done = true;  // also when indexing failed: the lines found so far are what there is
  try {
    done = model_.IndexSome(kIndexStep);
    rows_.Refresh();
    SyncScrollBars();
    InvalidateRect(window_, nullptr, FALSE);
  } catch (const std::bad_alloc&) {
  }
  if (done) {
    KillTimer(window_, kIndexTimer);
    // The busy cursor goes as soon as every line is known, not at the next mouse move.
    POINT mouse;
    if (GetCursorPos(&mouse) && WindowFromPoint(mouse) == window_) SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM)));
  }
}

void ReportViewWin32::FinishIndexing() {
  if (model_.Complete()) return;
  model_.FinishIndexing();
  KillTimer(window_, kIndexTimer);
  rows_.Refresh();
  SyncScrollBars();
}

void ReportViewWin32::Relayout() {
  RECT client{};
  GetClientRect(window_, &client);
  width_ = client.right - client.left;
  height_ = client.bottom - client.top;
  ResizeBuffer();
  TEXTMETRICW metrics{};
  if (dc_ != nullptr && GetTextMetricsW(dc_, &metrics)) {
    row_height_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    char_width_ = std::max<int>(1, metrics.tmAveCharWidth);
  }
  ClearSegments();
  rows_.SetRowBytes(static_cast<size_t>(std::max(0, (width_ - 2 * kMargin) / char_width_)));
  if (top_.line < model_.LineCount()) top_.row = std::min(top_.row, rows_.RowCount(top_.line) - 1);
  SetTop(top_);
}

void ReportViewWin32::ResizeBuffer() {
  if (dc_ == nullptr) return;
  HDC screen = GetDC(window_);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, width_), std::max(1, height_));
  ReleaseDC(window_, screen);
  if (bitmap == nullptr) return;
  HGDIOBJ previous = SelectObject(dc_, bitmap);
  if (old_bitmap_ == nullptr) old_bitmap_ = previous;
  if (buffer_ != nullptr) DeleteObject(buffer_);
  buffer_ = bitmap;
}

// --- layout -------------------------------------------------------------------------------------

void ReportViewWin32::ClearSegments() const {
  segments_.clear();
  segment_units_ = 0;
}

Segment& ReportViewWin32::SegmentAt(size_t line, size_t segment) const {
  const std::pair key{line, segment};
  if (auto found = segments_.find(key); found != segments_.end()) return *found->second;
  if (segments_.size() >= kMaxSegments || segment_units_ >= kMaxSegmentUnits) ClearSegments();
  auto& slot = segments_[key];
  slot = std::make_unique<Segment>();
  Segment& s = *slot;
  const std::string_view bytes = model_.Line(line);
  const bool huge = rows_.Huge(line);
  s.first_byte = huge ? rows_.RowStart(bytes, segment) : 0;
  s.end_byte = huge ? rows_.RowStart(bytes, segment + 1) : bytes.size();
  view::ShownText shown = view::DecodeShown(bytes.substr(s.first_byte, s.end_byte - s.first_byte));
  s.text = std::move(shown.text);
  s.byte_of = std::move(shown.byte_of);
  s.right_to_left = RightToLeft(s.text);
  s.row_start = {0};
  if (!huge) WrapRows(s);
  s.row_start.push_back(static_cast<int>(s.text.size()));
  s.analyses.assign(s.Rows(), nullptr);
  segment_units_ += s.text.size() + 1;
  return s;
}

// Breaks a short line into rows at the view's width: after a space or where the script allows a
// break, else anywhere between characters; each row holds one character at least.
void ReportViewWin32::WrapRows(Segment& s) const {
  const int length = static_cast<int>(s.text.size());
  const int width = std::max(1, width_ - 2 * kMargin);
  if (length == 0 || dc_ == nullptr) return;
  SCRIPT_STRING_ANALYSIS whole = nullptr;
  SCRIPT_TABDEF tabs{};
  tabs.cTabStops = 0;
  const DWORD flags = SSA_GLYPHS | SSA_FALLBACK | SSA_BREAK | SSA_TAB | (s.right_to_left ? SSA_RTL : 0);
  std::vector<int> widths(static_cast<size_t>(length), char_width_);
  const SCRIPT_LOGATTR* attributes = nullptr;
  if (SUCCEEDED(ScriptStringAnalyse(dc_, s.text.data(), length, length * 3 / 2 + 16, -1, flags, 0, nullptr, nullptr,
                                    nullptr, &tabs, nullptr, &whole))) {
    ScriptStringGetLogicalWidths(whole, widths.data());
    attributes = ScriptString_pLogAttr(whole);
  }
  auto may_start = [&](int i) {
    if (attributes == nullptr) return s.text[static_cast<size_t>(i - 1)] == u' ';
    return attributes[i].fSoftBreak || attributes[i - 1].fWhiteSpace;
  };
  auto character_stop = [&](int i) {
    if (attributes != nullptr) return static_cast<bool>(attributes[i].fCharStop);
    const char16_t c = s.text[static_cast<size_t>(i)];
    return c < 0xDC00 || c > 0xDFFF;
  };
  int start = 0;
  int used = 0;
  int last_break = -1;
  for (int i = 0; i < length; ++i) {
    if (i > start && may_start(i)) last_break = i;
    if (i > start && used + widths[static_cast<size_t>(i)] > width) {
      int cut = last_break > start ? last_break : i;
      while (cut > start + 1 && !character_stop(cut)) --cut;
      s.row_start.push_back(cut);
      start = cut;
      used = 0;
      for (int j = start; j < i; ++j) used += widths[static_cast<size_t>(j)];
      last_break = -1;
    }
    used += widths[static_cast<size_t>(i)];
  }
  if (whole != nullptr) ScriptStringFree(&whole);
}

SCRIPT_STRING_ANALYSIS ReportViewWin32::Analysis(const Segment& s, size_t row) const {
  SCRIPT_STRING_ANALYSIS& analysis = const_cast<Segment&>(s).analyses[row];
  if (analysis != nullptr || dc_ == nullptr) return analysis;
  const int start = s.row_start[row];
  const int length = s.row_start[row + 1] - start;
  if (length <= 0) return nullptr;
  SCRIPT_TABDEF tabs{};
  const DWORD flags = SSA_GLYPHS | SSA_FALLBACK | SSA_TAB | (s.right_to_left ? SSA_RTL : 0);
  if (FAILED(ScriptStringAnalyse(dc_, s.text.data() + start, length, length * 3 / 2 + 16, -1, flags, 0, nullptr,
                                 nullptr, nullptr, &tabs, nullptr, &analysis))) {
    analysis = nullptr;
  }
  return analysis;
}

size_t ReportViewWin32::ShortRowOf(Pos pos) const {
  const Segment& s = SegmentAt(pos.line, 0);
  const int unit = s.UnitOf(pos.byte);
  auto after = std::upper_bound(s.row_start.begin(), s.row_start.end() - 1, unit);
  return std::min(static_cast<size_t>(after - s.row_start.begin()) - 1, s.Rows() - 1);
}

// --- positions ----------------------------------------------------------------------------------

Pos ReportViewWin32::PosInRow(Row row, int x) const {
  if (row.line >= model_.LineCount()) return model_.End();
  const bool huge = rows_.Huge(row.line);
  const Segment& s = SegmentAt(row.line, huge ? row.row : 0);
  const size_t row_index = huge ? 0 : std::min(row.row, s.Rows() - 1);
  const int start = s.row_start[row_index];
  const int end = s.row_start[row_index + 1];
  int unit = start;
  SCRIPT_STRING_ANALYSIS analysis = Analysis(s, row_index);
  if (analysis != nullptr) {
    int cp = 0;
    int trailing = 0;
    ScriptStringXtoCP(analysis, std::clamp(x - kMargin, -100000, 1000000), &cp, &trailing);
    unit = start + std::clamp(cp + trailing, 0, end - start);
  }
  // The end of a wrapped row is the start of the next one: stay in the row asked for.
  if (unit >= end && end < static_cast<int>(s.text.size()) && end > start) unit = end - 1;
  size_t byte = s.ByteOf(unit);
  if (huge && byte >= s.end_byte && s.end_byte < model_.Line(row.line).size()) {
    byte = text::PreviousCharacter(model_.Line(row.line), s.end_byte);
  }
  return {row.line, byte};
}

Pos ReportViewWin32::PosAt(POINT point) const {
  Row row = top_;
  for (int y = point.y; y >= row_height_; y -= row_height_) {
    if (!rows_.Next(row)) return model_.End();
  }
  for (int y = point.y; y < 0; y += row_height_) {
    if (!rows_.Previous(row)) return {};
  }
  return PosInRow(row, point.x);
}

int ReportViewWin32::XOf(Pos pos) const {
  const Row row = rows_.RowOf(pos);
  const bool huge = rows_.Huge(pos.line);
  const Segment& s = SegmentAt(pos.line, huge ? row.row : 0);
  const size_t row_index = huge ? 0 : row.row;
  const int start = s.row_start[row_index];
  const int length = s.row_start[row_index + 1] - start;
  SCRIPT_STRING_ANALYSIS analysis = Analysis(s, row_index);
  if (analysis == nullptr) return kMargin;
  const int unit = s.UnitOf(pos.byte) - start;
  int x = 0;
  if (unit < length) {
    ScriptStringCPtoX(analysis, std::max(0, unit), FALSE, &x);
  } else {
    ScriptStringCPtoX(analysis, length - 1, TRUE, &x);
  }
  return x + kMargin;
}

int ReportViewWin32::YOf(Row row) const {
  if (row < top_) return -1;
  const size_t limit = static_cast<size_t>(VisibleRows()) + 1;
  const size_t distance = rows_.Distance(top_, row, limit);
  if (rows_.Moved(top_, static_cast<long long>(distance)) != row) return -1;
  return static_cast<int>(distance) * row_height_;
}

// --- scrolling ----------------------------------------------------------------------------------

void ReportViewWin32::SetTop(Row top) {
  top_ = rows_.ClampTop(top, static_cast<size_t>(VisibleRows()));
  SyncScrollBars();
  UpdateCaret();
  InvalidateRect(window_, nullptr, FALSE);
}

void ReportViewWin32::ScrollRows(long long delta) { SetTop(rows_.Moved(top_, delta)); }

void ReportViewWin32::SyncScrollBars() {
  auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, INT_MAX / 2)); };
  const int visible = VisibleRows();
  const long long last = rows_.ValueOf(rows_.LastTop(static_cast<size_t>(visible)));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = clamp(last + visible - 1);
  info.nPage = static_cast<UINT>(visible);
  info.nPos = clamp(std::min(rows_.ValueOf(top_), last));
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  // Lines wrap at the view's width: nothing lies beside it, so the horizontal bar stays empty.
  SCROLLINFO none{};
  none.cbSize = sizeof none;
  none.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  SetScrollInfo(window_, SB_HORZ, &none, TRUE);
}

void ReportViewWin32::EnsureCursorVisible() {
  SetTop(rows_.TopShowing(top_, rows_.RowOf(model_.Cursor()), static_cast<size_t>(VisibleRows())));
}

void ReportViewWin32::UpdateCaret() {
  if (!focused_) return;
  const Pos cursor = model_.Cursor();
  int y = -1;
  int x = 0;
  if (cursor.line < model_.LineCount()) {
    y = YOf(rows_.RowOf(cursor));
    if (y >= 0) x = XOf(cursor);
  }
  // Off screen, the caret waits above the view, where it shows nothing.
  SetCaretPos(y >= 0 ? x : -100, y >= 0 ? y : -100 - row_height_);
}

void ReportViewWin32::MoveCursor(Pos pos, bool extend) {
  model_.SetCursor(pos, extend);
  EnsureCursorVisible();
  UpdateCaret();
  InvalidateRect(window_, nullptr, FALSE);
  NotifyWinEvent(EVENT_OBJECT_SELECTION, window_, OBJID_CLIENT, CHILDID_SELF);
}

void ReportViewWin32::Edited() {
  KillTimer(window_, kIndexTimer);
  ClearSegments();
  rows_.Refresh();
  goal_x_ = -1;
  SetTop(top_);
  EnsureCursorVisible();
  UpdateCaret();
  InvalidateRect(window_, nullptr, FALSE);
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
}

void ReportViewWin32::InsertUtf16(const wchar_t* text, size_t length) {
  std::string utf8;
  if (length > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    utf8.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr, nullptr);
  }
  model_.InsertText(utf8);
  Edited();
}

// --- clipboard ----------------------------------------------------------------------------------

void ReportViewWin32::SelectAll() {
  FinishIndexing();
  model_.SelectAll();
  UpdateCaret();
  InvalidateRect(window_, nullptr, FALSE);
}

// A global memory block of count elements of T, filled by fill(T*); nullptr when none.
template <typename T, typename Fill>
HGLOBAL GlobalBlock(size_t count, Fill fill) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, count * sizeof(T));
  if (block == nullptr) return nullptr;
  T* data = static_cast<T*>(GlobalLock(block));
  if (data == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  fill(data);
  GlobalUnlock(block);
  return block;
}

// Both blocks go on the clipboard, or neither; the clipboard owns what it took, the rest is freed.
void PutOnClipboard(HWND owner, HGLOBAL wide, HGLOBAL narrow) {
  if (wide != nullptr && narrow != nullptr && OpenClipboard(owner)) {
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, wide) != nullptr) wide = nullptr;
    if (SetClipboardData(CF_TEXT, narrow) != nullptr) narrow = nullptr;
    CloseClipboard();
  }
  if (wide != nullptr) GlobalFree(wide);
  if (narrow != nullptr) GlobalFree(narrow);
}

// The selection goes on the clipboard twice, lines joined by CR LF as Windows text is: as
// shown (CF_UNICODETEXT), and as the report's bytes (CF_TEXT), where a NUL, which would end
// that text, becomes '?' as an unmappable character does.
void ReportViewWin32::Copy() {
  if (!model_.HasSelection()) return;
  const auto [from, to] = model_.Selection();
  auto piece = [&, from = from, to = to](size_t line) {
    const std::string_view bytes = model_.Line(line);
    const size_t start = line == from.line ? from.byte : 0;
    const size_t end = line == to.line ? to.byte : bytes.size();
    return bytes.substr(start, end - start);
  };
  size_t units = 0;
  size_t bytes = 0;
  for (size_t line = from.line; line <= to.line; ++line) {
    units += view::ShownUnits(piece(line)) + (line != to.line ? 2 : 0);
    bytes += piece(line).size() + (line != to.line ? 2 : 0);
  }
  HGLOBAL wide = GlobalBlock<char16_t>(units + 1, [&, to = to, from = from](char16_t* out) {
    for (size_t line = from.line; line <= to.line; ++line) {
      out += view::WriteShownUtf16(piece(line), out);
      if (line != to.line) {
        *out++ = u'\r';
        *out++ = u'\n';
      }
    }
    *out = 0;
  });
  HGLOBAL narrow = GlobalBlock<char>(bytes + 1, [&, to = to, from = from](char* out) {
    for (size_t line = from.line; line <= to.line; ++line) {
      const std::string_view text = piece(line);
      std::memcpy(out, text.data(), text.size());
      std::replace(out, out + text.size(), '\0', '?');
      out += text.size();
      if (line != to.line) {
        *out++ = '\r';
        *out++ = '\n';
      }
    }
    *out = 0;
  });
  PutOnClipboard(window_, wide, narrow);
}

// The command is for cmd, which reads the ANSI code page: its bytes go on as they are, and the
// text beside them is those bytes read in that code page.
void ReportViewWin32::CopyCommand() {
  if (command_.empty() || command_.size() > INT_MAX) return;
  const int length = static_cast<int>(command_.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, command_.data(), length, nullptr, 0);
  HGLOBAL wide = GlobalBlock<wchar_t>(static_cast<size_t>(units) + 1, [&](wchar_t* out) {
    MultiByteToWideChar(CP_ACP, 0, command_.data(), length, out, units);
    out[units] = 0;
  });
  HGLOBAL narrow = GlobalBlock<char>(command_.size() + 1, [&](char* out) {
    std::memcpy(out, command_.data(), command_.size());
    out[command_.size()] = 0;
  });
  PutOnClipboard(window_, wide, narrow);
}

void ReportViewWin32::Paste() {
  if (!OpenClipboard(window_)) return;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (text != nullptr) {
    const size_t limit = GlobalSize(data) / sizeof(wchar_t);
    const size_t length = std::find(text, text + limit, L'\0') - text;
    std::wstring copy(text, length);
    GlobalUnlock(data);
    CloseClipboard();
    if (!copy.empty()) InsertUtf16(copy.data(), copy.size());
    return;
  }
  CloseClipboard();
}

// What assistive technology and WM_GETTEXT get: the whole text of a small report, else the lines
// on screen; lines joined by CR LF.
std::wstring ReportViewWin32::OfferedText() const {
  size_t first = 0;
  size_t end = model_.LineCount();
  if (!model_.Complete() || model_.Lines().OriginalSize() > kWholeTextLimit) {
    first = top_.line;
    end = std::min(model_.LineCount(), first + static_cast<size_t>(VisibleRows()) + 1);
  }
  std::wstring text;
  for (size_t line = first; line < end; ++line) {
    const std::string_view bytes = model_.Line(line);
    const size_t at = text.size();
    text.resize(at + view::ShownUnits(bytes));
    view::WriteShownUtf16(bytes, reinterpret_cast<char16_t*>(text.data() + at));
    if (line + 1 < end) text += L"\r\n";
  }
  return text;
}

// --- painting -----------------------------------------------------------------------------------

void ReportViewWin32::Paint() {
  PAINTSTRUCT paint;
  HDC target = BeginPaint(window_, &paint);
  if (target == nullptr) return;
  if (dc_ == nullptr || buffer_ == nullptr) {
    FillRect(target, &paint.rcPaint, GetSysColorBrush(COLOR_WINDOW));
    EndPaint(window_, &paint);
    return;
  }
  const RECT all{0, 0, width_, height_};
  FillRect(dc_, &all, GetSysColorBrush(COLOR_WINDOW));
  SetTextColor(dc_, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc_, GetSysColor(COLOR_WINDOW));
  SetBkMode(dc_, TRANSPARENT);
  const auto [from, to] = model_.Selection();
  if (model_.LineCount() > 0) {
    Row row = top_;
    for (int y = 0; y < height_;) {
      const bool huge = rows_.Huge(row.line);
      const Segment& s = SegmentAt(row.line, huge ? row.row : 0);
      const size_t row_index = huge ? 0 : row.row;
      SCRIPT_STRING_ANALYSIS analysis = Analysis(s, row_index);
      if (analysis != nullptr) {
        const int start = s.row_start[row_index];
        const int end = s.row_start[row_index + 1];
        int selected_from = 0;
        int selected_to = 0;
        if (from != to && from.line <= row.line && row.line <= to.line) {
          const size_t first = std::max(s.first_byte, row.line == from.line ? from.byte : 0);
          const size_t last = std::min(s.end_byte, row.line == to.line ? to.byte : s.end_byte);
          if (first < last) {
            selected_from = std::clamp(s.UnitOf(first), start, end) - start;
            selected_to = std::clamp(s.UnitOf(last), start, end) - start;
          }
        }
        ScriptStringOut(analysis, kMargin, y, 0, nullptr, selected_from, selected_to, FALSE);
      }
      y += row_height_;
      if (!rows_.Next(row)) break;
    }
  }
  if (focused_) {
    RECT focus{1, 1, width_ - 1, height_ - 1};
    DrawFocusRect(dc_, &focus);
  }
  BitBlt(target, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
  EndPaint(window_, &paint);
}

// --- input --------------------------------------------------------------------------------------

void ReportViewWin32::KeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (control && key == 'A') return SelectAll();
  if (control && shift && key == 'C' && !command_.empty()) return CopyCommand();
  if ((control && (key == 'C' || key == VK_INSERT))) return Copy();
  if ((control && key == 'V') || (shift && key == VK_INSERT)) return Paste();
  if ((control && key == 'X') || (shift && key == VK_DELETE)) {
    if (model_.HasSelection()) {
      Copy();
      model_.DeleteSelection();
      Edited();
    }
    return;
  }
  const int keep_x = goal_x_;
  goal_x_ = -1;
  auto vertical = [&](long long delta) {
    const int x = keep_x >= 0 ? keep_x : XOf(model_.Cursor());
    const Row from = rows_.RowOf(model_.Cursor());
    const Row row = rows_.Moved(from, delta);
    MoveCursor(row == from ? (delta > 0 ? model_.End() : Pos{}) : PosInRow(row, x), shift);
    goal_x_ = x;
  };
  const long long page = VisibleRows();
  switch (key) {
    case VK_LEFT:
      return MoveCursor(model_.KeyLeft(shift), shift);
    case VK_RIGHT:
      return MoveCursor(model_.KeyRight(shift), shift);
    case VK_UP:
      if (control) return ScrollRows(-1);
      return vertical(-1);
    case VK_DOWN:
      if (control) return ScrollRows(1);
      return vertical(1);
    case VK_PRIOR:
      ScrollRows(-page);
      return vertical(-page);
    case VK_NEXT:
      ScrollRows(page);
      return vertical(page);
    case VK_HOME:
      if (control) return MoveCursor({}, shift);
      return MoveCursor(PosInRow(rows_.RowOf(model_.Cursor()), INT_MIN / 2), shift);
    case VK_END:
      if (control) {
        FinishIndexing();
        return MoveCursor(model_.End(), shift);
      }
      return MoveCursor(PosInRow(rows_.RowOf(model_.Cursor()), INT_MAX / 2), shift);
    case VK_DELETE:
      model_.DeleteForward();
      return Edited();
    default:
      goal_x_ = keep_x;
  }
}

void ReportViewWin32::Char(wchar_t c) {
  if (c == L'\b') {
    model_.Backspace();
    return Edited();
  }
  if (c == L'\r') return InsertUtf16(L"\n", 1);
  // Control characters come from Ctrl with a letter, Escape and Tab: none is text here.
  if (c < 0x20 || c == 0x7F) return;
  if (c >= 0xD800 && c < 0xDC00) {
    high_surrogate_ = c;
    return;
  }
  if (c >= 0xDC00 && c < 0xE000) {
    if (high_surrogate_ == 0) return;
    const wchar_t pair[2] = {high_surrogate_, c};
    high_surrogate_ = 0;
    return InsertUtf16(pair, 2);
  }
  high_surrogate_ = 0;
  InsertUtf16(&c, 1);
}

void ReportViewWin32::Scroll(int code) {
  const long long page = VisibleRows();
  switch (code) {
    case SB_LINEUP:
      return ScrollRows(-1);
    case SB_LINEDOWN:
      return ScrollRows(1);
    case SB_PAGEUP:
      return ScrollRows(-page);
    case SB_PAGEDOWN:
      return ScrollRows(page);
    case SB_TOP:
      return SetTop({});
    case SB_BOTTOM:
      FinishIndexing();
      return SetTop(rows_.LastTop(static_cast<size_t>(page)));
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      if (!GetScrollInfo(window_, SB_VERT, &info)) return;
      const int last = info.nMax - static_cast<int>(info.nPage) + 1;
      return SetTop(info.nTrackPos >= last ? rows_.LastTop(static_cast<size_t>(page)) : rows_.RowOfValue(info.nTrackPos));
    }
    default:
      return;
  }
}

void ReportViewWin32::Wheel(int delta) {
  // Fine-grained wheels send parts of a notch: they add up.
  wheel_rest_ += delta;
  const int notches = wheel_rest_ / WHEEL_DELTA;
  wheel_rest_ -= notches * WHEEL_DELTA;
  if (notches == 0) return;
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const long long step = lines == WHEEL_PAGESCROLL ? VisibleRows() : static_cast<long long>(lines);
  ScrollRows(-notches * step);
}

void ReportViewWin32::ContextMenu(LPARAM at) {
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {
    // From the keyboard: at the caret.
    point = {kMargin, 0};
    GetCaretPos(&point);
    point.y += row_height_;
    ClientToScreen(window_, &point);
  }
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING | (model_.HasSelection() ? 0 : MF_GRAYED), kCopy, L"&Copy\tCtrl+C");
  AppendMenuW(menu, MF_STRING | (IsClipboardFormatAvailable(CF_UNICODETEXT) ? 0 : MF_GRAYED), kPaste,
              L"&Paste\tCtrl+V");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kSelectAll, L"Select &All\tCtrl+A");
  if (!command_.empty()) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCopyCommand, L"Copy as co&mmand\tCtrl+Shift+C");
  }
  const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr);
  DestroyMenu(menu);
  switch (chosen) {
    case kCopy:
      return Copy();
    case kPaste:
      return Paste();
    case kSelectAll:
      return SelectAll();
    case kCopyCommand:
      return CopyCommand();
    default:
      return;
  }
}

LRESULT ReportViewWin32::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      Relayout();
      return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wparam);
      if (font_ == nullptr) font_ = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
      if (dc_ != nullptr) SelectObject(dc_, font_);
      Relayout();
      if (focused_) {
        CreateCaret(window_, nullptr, 1, row_height_);
        ShowCaret(window_);
      }
      if (LOWORD(lparam)) InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_GETDLGCODE: {
      // Characters and arrows are the view's, and Enter is text here; Tab is not, so the dialog
      // keys move on, and entering by Tab selects nothing (no DLGC_HASSETSEL).
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      const auto* key = reinterpret_cast<const MSG*>(lparam);
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS:
      focused_ = true;
      CreateCaret(window_, nullptr, 1, row_height_);
      UpdateCaret();
      ShowCaret(window_);
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      DestroyCaret();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        // While lines are still being found the view works on: the arrow with an hourglass.
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(model_.Complete() ? IDC_IBEAM : IDC_APPSTARTING)));
        return TRUE;
      }
      break;
    case WM_TIMER:
      if (wparam == kIndexTimer) {
        IndexStep();
      } else if (wparam == kDragTimer && dragging_) {
        POINT mouse;
        GetCursorPos(&mouse);
        ScreenToClient(window_, &mouse);
        ScrollRows(mouse.y < 0 ? -1 : 1);
        model_.SetCursor(PosAt(mouse), true);
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      KeyDown(wparam);
      return 0;
    case WM_CHAR:
      Char(static_cast<wchar_t>(wparam));
      return 0;
    case WM_VSCROLL:
      Scroll(LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(GET_WHEEL_DELTA_WPARAM(wparam));
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != window_) SetFocus(window_);
      SetCapture(window_);
      dragging_ = true;
      goal_x_ = -1;
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      MoveCursor(PosAt(at), (wparam & MK_SHIFT) != 0);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const auto [start, end] = model_.WordAt(PosAt(at));
      model_.SetCursor(start, false);
      MoveCursor(end, true);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        MoveCursor(PosAt(at), true);
        // Held above or below the view, the selection keeps growing while the text scrolls.
        if (at.y < 0 || at.y >= height_) {
          SetTimer(window_, kDragTimer, 50, nullptr);
        } else {
          KillTimer(window_, kDragTimer);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      KillTimer(window_, kDragTimer);
      return 0;
    case WM_CONTEXTMENU:
      ContextMenu(lparam);
      return 0;
    case WM_SYSCOLORCHANGE:
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_GETOBJECT:
      if (const LRESULT object = ReportViewAccessibleObject(window_, wparam, lparam); object != 0) return object;
      break;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(OfferedText().size());
    case WM_GETTEXT: {
      if (wparam == 0 || lparam == 0) return 0;
      const std::wstring text = OfferedText();
      const size_t count = std::min<size_t>(text.size(), wparam - 1);
      auto* out = reinterpret_cast<wchar_t*>(lparam);
      std::copy_n(text.data(), count, out);
      out[count] = L'\0';
      return static_cast<LRESULT>(count);
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK ReportViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Nothing may leave through the system's dispatch. Out of memory, what was asked is left
  // undone and the view stays as it was; any other exception is a fault and ends the program.
  try {
    if (message == WM_NCCREATE) {
      view = new ReportViewWin32(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    } else if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete view;
      view = nullptr;
    } else if (view != nullptr) {
      return view->Handle(message, wparam, lparam);
    }
  } catch (const std::bad_alloc&) {
    if (message == WM_NCCREATE) return FALSE;
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Windows hands a program its command line and environment in the system's code page. Where
// that is a single-byte code page other than UTF-8, a byte that is no UTF-8 shows as its
// character there; in UTF-8 and double-byte code pages it shows as U+FFFD.
void ShowStrayBytesInSystemCodePage() {
  static view::CodePageBytes table{};
  const UINT code_page = GetACP();
  CPINFO info{};
  if (code_page == CP_UTF8 || !GetCPInfo(code_page, &info) || info.MaxCharSize != 1) return;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t c = 0;
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &byte, 1, &c, 1) == 1) {
      table[static_cast<size_t>(b - 0x80)] = static_cast<char16_t>(c);
    }
  }
  view::ShowStrayBytesIn(&table);
}

}  // namespace

bool RegisterReportView(HINSTANCE instance) {
  static const bool once = (ShowStrayBytesInSystemCodePage(), true);
  (void)once;
  WNDCLASSEXW view{};
  view.cbSize = sizeof view;
  view.style = CS_DBLCLKS;
  view.lpfnWndProc = ReportViewProc;
  view.hInstance = instance;
  view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
  view.lpszClassName = kReportViewClass;
  if (RegisterClassExW(&view) != 0) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SetReportViewCommand(HWND window, std::string command) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view != nullptr) view->SetCommand(std::move(command));
}

void SetReportViewText(HWND window, std::shared_ptr<const void> keeper, std::string_view report) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return;
  try {
    view->SetReport(std::move(keeper), report);
  } catch (const std::bad_alloc&) {
  }
}
