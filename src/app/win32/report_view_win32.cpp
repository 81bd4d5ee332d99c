#include "app/win32/report_view_win32.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <commdlg.h>
#include <dlgs.h>
#include <usp10.h>

#include "app/win32/report_view_accessible_win32.h"
#include "platform/file_io.h"
#include "view/journal_controller.h"
#include "view/report_controller.h"
#include "view/shown_text.h"

using view::Key;
using view::kMargin;

namespace {

constexpr UINT_PTR kIndexTimer = 1;
constexpr UINT_PTR kDragTimer = 2;
// Menu entries are their view::MenuCommand plus one.

// The paragraph's direction, as the bidirectional algorithm finds it: its first strong letter.
bool RightToLeft(const std::u16string& text) {
  // A bounded look keeps the cost the same for a huge line; text whose first strong letter comes
  // after 4096 units counts as left to right.
  const size_t n = std::min<size_t>(text.size(), 4096);
  std::vector<WORD> types(n);
  if (n == 0 || !GetStringTypeW(CT_CTYPE2, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(n), types.data()))
    return false;
  // Digits, spaces and punctuation are neither type and are passed over: for "12 " followed by a
  // Hebrew letter, the letter decides and the answer is true.
  for (WORD type : types) {
    if (type == C2_LEFTTORIGHT) return false;
    if (type == C2_RIGHTTOLEFT) return true;
  }
  return false;
}

// A segment as Uniscribe lays it out on the view's memory DC: the whole of a short line with the
// rows it wraps into, or one row of a long line; each row its own analysis, made when first used.
struct UniscribeSegment : view::SegmentLayout {
  // Borrowed from the view's MemoryDc, which must outlive this segment; when null, no row gets an
  // analysis.
  HDC dc = nullptr;
  std::u16string text;
  std::vector<int> row_start;  // unit where each row starts, then the text's size
  // One slot per row, null until Analysis fills it. A slot whose analysis failed stays null, so
  // the next use tries again.
  std::vector<SCRIPT_STRING_ANALYSIS> analyses;
  bool right_to_left = false;

  UniscribeSegment() = default;
  // A copy would hold the same analyses and free them a second time.
  UniscribeSegment(const UniscribeSegment&) = delete;
  UniscribeSegment& operator=(const UniscribeSegment&) = delete;
  ~UniscribeSegment() override {
    for (SCRIPT_STRING_ANALYSIS& analysis : analyses) {
      if (analysis != nullptr) ScriptStringFree(&analysis);
    }
  }

  // row_start has one entry more than there are rows: {0, 4, 8} is two rows. An empty text gives
  // {0, 0}, one empty row.
  size_t Rows() const override { return row_start.size() - 1; }
  size_t RowOfUnit(int unit) const override {
    // The closing entry is left out of the search, so a unit on a boundary belongs to the row it
    // starts and the text's end to the last row. With {0, 4, 8}, unit 3 is in row 0, and units 4
    // and 8 are in row 1.
    auto after = std::upper_bound(row_start.begin(), row_start.end() - 1, unit);
    return std::min(static_cast<size_t>(after - row_start.begin()) - 1, Rows() - 1);
  }
  int RowStart(size_t row) const override { return row_start[row]; }
  int RowEnd(size_t row) const override { return row_start[row + 1]; }
  // The result counts from the row's own left edge; Paint adds kMargin when it draws.
  double XOfUnit(size_t row, int unit) const override {
    SCRIPT_STRING_ANALYSIS analysis = Analysis(row);
    if (analysis == nullptr) return 0;
    const int length = RowEnd(row) - RowStart(row);
    unit -= RowStart(row);
    int x = 0;
    // Uniscribe is asked about characters inside the row, so the row's end is taken as the
    // trailing edge of its last character. For a row of units 4 to 8, unit 8 becomes 4, equal to
    // the length, and character 3 is asked for. The length is at least 1 here, because an empty
    // row has no analysis.
    if (unit < length) {
      ScriptStringCPtoX(analysis, std::max(0, unit), FALSE, &x);
    } else {
      ScriptStringCPtoX(analysis, length - 1, TRUE, &x);
    }
    return x;
  }
  int UnitAt(size_t row, double x) const override {
    const int start = RowStart(row);
    SCRIPT_STRING_ANALYSIS analysis = Analysis(row);
    if (analysis == nullptr) return start;
    int cp = 0;
    int trailing = 0;
    ScriptStringXtoCP(analysis, static_cast<int>(x), &cp, &trailing);
    // trailing moves the answer past the character when x falls in its second half: in a row
    // starting at 4, cp 2 with trailing 1 gives unit 7. The clamp holds points beside the row to
    // its ends. The result can equal RowEnd, which RowOfUnit counts to the next row if there is
    // one.
    return start + std::clamp(cp + trailing, 0, RowEnd(row) - start);
  }

  SCRIPT_STRING_ANALYSIS Analysis(size_t row) const {
    // The method is const for its callers but fills the slot on first use; the cast holds because
    // LayOut creates segments as non-const objects. The analysis takes the font that is selected
    // in dc at that moment.
    SCRIPT_STRING_ANALYSIS& analysis = const_cast<UniscribeSegment*>(this)->analyses[row];
    if (analysis != nullptr || dc == nullptr) return analysis;
    const int start = row_start[row];
    const int length = row_start[row + 1] - start;
    // Uniscribe rejects an empty string, so an empty row has no analysis, and callers must accept
    // nullptr.
    if (length <= 0) return nullptr;
    // With no tab stops given, Uniscribe sets them every eight average character widths.
    SCRIPT_TABDEF tabs{};
    const DWORD flags = SSA_GLYPHS | SSA_FALLBACK | SSA_TAB | (right_to_left ? SSA_RTL : 0);
    // The glyph buffer allows one and a half glyphs per unit plus 16, so 31 for a row of 10; -1 as
    // the character set says that the text is Unicode.
    if (FAILED(ScriptStringAnalyse(dc, text.data() + start, length, length * 3 / 2 + 16, -1, flags, 0, nullptr,
                                   nullptr, nullptr, &tabs, nullptr, &analysis))) {
      // Whatever a failed call left in the slot must not be drawn from or freed later.
      analysis = nullptr;
    }
    return analysis;
  }

  // Breaks the text into rows of width pixels: after a space or where the script allows a
  // break, else anywhere between characters; each row holds one character at least.
  void WrapRows(int width, int char_width) {
    // Expects row_start to hold just the leading 0 and appends the start of each further row;
    // LayOut adds the closing entry afterwards.
    const int length = static_cast<int>(text.size());
    if (length == 0 || dc == nullptr) return;
    SCRIPT_STRING_ANALYSIS whole = nullptr;
    SCRIPT_TABDEF tabs{};
    tabs.cTabStops = 0;
    const DWORD flags = SSA_GLYPHS | SSA_FALLBACK | SSA_BREAK | SSA_TAB | (right_to_left ? SSA_RTL : 0);
    // If the analysis fails, these defaults stay and each unit counts as one average character
    // wide, so the text is still wrapped.
    std::vector<int> widths(static_cast<size_t>(length), char_width);
    const SCRIPT_LOGATTR* attributes = nullptr;
    if (SUCCEEDED(ScriptStringAnalyse(dc, text.data(), length, length * 3 / 2 + 16, -1, flags, 0, nullptr, nullptr,
                                      nullptr, &tabs, nullptr, &whole))) {
      ScriptStringGetLogicalWidths(whole, widths.data());
      // The attributes belong to whole, which is why it is freed after the loop and not here.
      attributes = ScriptString_pLogAttr(whole);
    }
    // Looks at the unit before i, so i must be at least 1; the loop ensures that by testing i >
    // start first.
    auto may_start = [&](int i) {
      if (attributes == nullptr) return text[static_cast<size_t>(i - 1)] == u' ';
      return attributes[i].fSoftBreak || attributes[i - 1].fWhiteSpace;
    };
    // Without attributes, the one thing kept together is a surrogate pair: its low half is no
    // place to cut.
    auto character_stop = [&](int i) {
      if (attributes != nullptr) return static_cast<bool>(attributes[i].fCharStop);
      const char16_t c = text[static_cast<size_t>(i)];
      return c < 0xDC00 || c > 0xDFFF;
    };
    int start = 0;
    int used = 0;
    int last_break = -1;
    // Traced for "abc defg" with units 8 wide and a width of 40: at i = 4 the space before it sets
    // last_break to 4, and the unit still fits, as 32 + 8 is 40. At i = 5 the sum is 48, so the
    // row is cut at 4, used restarts at 8 for the "d" already passed, and the rows are "abc " and
    // "defg".
    for (int i = 0; i < length; ++i) {
      if (i > start && may_start(i)) last_break = i;
      // The test i > start lets the first character of a row stay even when it is wider than the
      // view; without it, empty rows would be cut.
      if (i > start && used + widths[static_cast<size_t>(i)] > width) {
        // With no break in the row, the cut falls before the unit that overflows. It then moves
        // back out of the middle of a character, but stops at start + 1 so that each cut makes
        // progress.
        int cut = last_break > start ? last_break : i;
        while (cut > start + 1 && !character_stop(cut)) --cut;
        row_start.push_back(cut);
        start = cut;
        used = 0;
        // The units between the cut and i have moved to the new row, so their widths are counted
        // again there.
        for (int j = start; j < i; ++j) used += widths[static_cast<size_t>(j)];
        last_break = -1;
      }
      used += widths[static_cast<size_t>(i)];
    }
    if (whole != nullptr) ScriptStringFree(&whole);
  }
};

// Converts in two calls, the first for the size and the second for the bytes. Empty input returns
// early, because the system call treats a length of 0 as an error; a failed conversion also gives
// an empty string.
std::string Utf8Of(const wchar_t* text, size_t length) {
  std::string utf8;
  if (length == 0) return utf8;
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return utf8;
  utf8.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The memory DC every analysis is made on and painted into, with the bitmap it paints into.
struct MemoryDc {
  HDC dc = nullptr;
  // Owned here; ResizeBuffer replaces it whenever the view is laid out anew.
  HBITMAP buffer = nullptr;
  // This and old_font are what the DC held when it was created. They are put back before the DC is
  // deleted, which also frees the bitmap from its selection, as GDI does not delete a bitmap that
  // is selected into a DC.
  HGDIOBJ old_bitmap = nullptr;
  HGDIOBJ old_font = nullptr;

  MemoryDc() = default;
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  ~MemoryDc() {
    if (dc != nullptr) {
      if (old_bitmap != nullptr) SelectObject(dc, old_bitmap);
      if (old_font != nullptr) SelectObject(dc, old_font);
      DeleteDC(dc);
    }
    if (buffer != nullptr) DeleteObject(buffer);
  }
};

// The view's window: paints what its controller says, turns messages into the controller's calls,
// and does for it what the controller asks of a host.
class ReportViewWin32 : public view::ViewHost {
 public:
  explicit ReportViewWin32(HWND window);
  ~ReportViewWin32() override;
  ReportViewWin32(const ReportViewWin32&) = delete;
  ReportViewWin32& operator=(const ReportViewWin32&) = delete;
  void SetCommand(std::function<std::string()> command) { command_ = std::move(command); }
  void SetJournal(std::function<void()> open) { journal_ = std::move(open); }
  HWND FindDialog() const { return find_dialog_; }
  bool SaveTo(const std::wstring& path);

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  // report only points at bytes, so keeper must own them; both go to the controller together.
  void SetReport(std::shared_ptr<const void> keeper, std::string_view report, std::vector<size_t> value_breaks = {});

  // view::ViewHost
  std::unique_ptr<view::SegmentLayout> LayOut(std::u16string text, bool wrap, int width) override;
  void Repaint() override;
  void SetScrollBar(long long last, long long value, int page) override;
  void Indexing(bool on) override;
  void DragTimer(bool on) override;
  void CopySelection() override;
  std::string ClipboardText() override;
  bool ClipboardHasText() override { return IsClipboardFormatAvailable(CF_UNICODETEXT); }
  void OfferSelection() override {}
  void CursorMoved() override { NotifyWinEvent(EVENT_OBJECT_SELECTION, window_, OBJID_CLIENT, CHILDID_SELF); }
  void TextEdited() override { NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window_, OBJID_CLIENT, CHILDID_SELF); }
  void ShowFind(bool open) override;
  void FindEnded(bool found) override {
    if (!found) MessageBeep(MB_OK);
  }
  void SaveAs() override;
  bool CommandOffered() const override { return static_cast<bool>(command_); }
  void CopyCommand() override;
  void EditsShown(bool /*shown*/) override {
    SendMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), kReportViewEditsNotice),
                 reinterpret_cast<LPARAM>(window_));
  }
  void SetSaving(const std::wstring& start) {
    save_start_ = start;
    say_why_ = true;
  }
  view::ReportController& Controller() { return controller_; }

 private:
  void Relayout();
  void ResizeBuffer(int width, int height);
  void UpdateCaret();
  std::wstring OfferedText() const;

  void Paint();
  void KeyDown(WPARAM key);
  void Char(wchar_t c);
  void Scroll(int code);
  void ContextMenu(LPARAM at);
  void FindMessage(const FINDREPLACEW& find);

  HWND window_;
  MemoryDc memory_;  // declared before controller_: its layouts go first
  HFONT font_ = nullptr;
  bool focused_ = false;
  bool caret_shown_ = false;  // ShowCaret and HideCaret count: each is called once per change
  bool indexing_ = false;
  std::function<std::string()> command_;  // for "Copy as command"
  std::wstring save_start_;  // where Save as starts, when set
  bool say_why_ = false;     // a failure to save says why
  std::function<void()> journal_;         // for "Journal..."
  wchar_t high_surrogate_ = 0;
  // The find dialog's request block and text, which must outlive the dialog.
  FINDREPLACEW find_{};
  wchar_t find_what_[256] = {};
  HWND find_dialog_ = nullptr;
  view::ReportController controller_;
};

// The font is selected before SetReport, because Relayout measures it. The window's user data is
// set after this returns, so messages sent to the window in the meantime find no view and get the
// system's default handling.
ReportViewWin32::ReportViewWin32(HWND window) : window_(window), controller_(*this) {
  HDC screen = GetDC(window_);
  memory_.dc = CreateCompatibleDC(screen);
  ReleaseDC(window_, screen);
  font_ = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  if (memory_.dc != nullptr) memory_.old_font = SelectObject(memory_.dc, font_);
  // An empty report gives the controller something to show and valid metrics before the first
  // message arrives.
  auto empty = std::make_shared<const std::string>();
  SetReport(empty, *empty);
}

ReportViewWin32::~ReportViewWin32() {
  // The dialog reads find_ and find_what_ until it is gone.
  if (find_dialog_ != nullptr) DestroyWindow(std::exchange(find_dialog_, nullptr));
}

void ReportViewWin32::SetReport(std::shared_ptr<const void> keeper, std::string_view report,
                                std::vector<size_t> value_breaks) {
  controller_.SetReport(std::move(keeper), report, std::move(value_breaks));
  Relayout();
}

// Reads the size and the font afresh, then passes both to the controller. The measured font is the
// one selected in the memory DC, so a new font must be selected before this is called. Without a
// DC or metrics, rows of 16 and characters of 8 pixels stand in.
void ReportViewWin32::Relayout() {
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  ResizeBuffer(width, height);
  int row_height = 16;
  int char_width = 8;
  TEXTMETRICW metrics{};
  if (memory_.dc != nullptr && GetTextMetricsW(memory_.dc, &metrics)) {
    row_height = metrics.tmHeight + metrics.tmExternalLeading;
    char_width = metrics.tmAveCharWidth;
  }
  controller_.SetMetrics(width, height, row_height, char_width);
}

void ReportViewWin32::ResizeBuffer(int width, int height) {
  if (memory_.dc == nullptr) return;
  // The bitmap is made for the window's DC: a new memory DC holds a monochrome bitmap, and one
  // compatible with that would have no colours.
  HDC screen = GetDC(window_);
  // A size of 0, as in a minimised window, is raised to 1, since GDI would answer it with a
  // monochrome bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, width), std::max(1, height));
  ReleaseDC(window_, screen);
  // The previous bitmap stays selected when no new one can be made.
  if (bitmap == nullptr) return;
  // The new bitmap goes in first, which frees the old one from the DC so that it can be deleted.
  HGDIOBJ previous = SelectObject(memory_.dc, bitmap);
  // The first bitmap replaced is the DC's own and is kept for the destructor; later ones are this
  // view's buffers.
  if (memory_.old_bitmap == nullptr) memory_.old_bitmap = previous;
  if (memory_.buffer != nullptr) DeleteObject(memory_.buffer);
  memory_.buffer = bitmap;
}

// --- host ---------------------------------------------------------------------------------------

std::unique_ptr<view::SegmentLayout> ReportViewWin32::LayOut(std::u16string text, bool wrap, int width) {
  // The steps depend on each other: WrapRows reads the text, its direction and the leading 0, and
  // Rows() is right once the closing entry is in. Eight units cut at 4 give {0, 4, 8} and two
  // empty analysis slots.
  auto s = std::make_unique<UniscribeSegment>();
  s->dc = memory_.dc;
  s->text = std::move(text);
  s->right_to_left = RightToLeft(s->text);
  s->row_start = {0};
  if (wrap) s->WrapRows(width, controller_.CharWidth());
  s->row_start.push_back(static_cast<int>(s->text.size()));
  s->analyses.assign(s->Rows(), nullptr);
  return s;
}

// The background need not be erased, since Paint covers the whole client area from its buffer.
void ReportViewWin32::Repaint() {
  UpdateCaret();
  InvalidateRect(window_, nullptr, FALSE);
}

void ReportViewWin32::SetScrollBar(long long last, long long value, int page) {
  // The controller counts in long long and the bar in int: larger positions are cut off at INT_MAX
  // / 2, not scaled.
  auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, INT_MAX / 2)); };
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // With SIF_DISABLENOSCROLL a bar with nothing to scroll is greyed, not removed. Removing it
  // would widen the client area and make the lines wrap again.
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  // Windows lets the thumb go no further than nMax - nPage + 1. For last 100 and page 20, nMax is
  // 119, and 119 - 20 + 1 is 100 again; Scroll reverses the sum in the same way.
  info.nMax = clamp(last + page - 1);
  info.nPage = static_cast<UINT>(page);
  info.nPos = clamp(value);
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  // Lines wrap at the view's width: nothing lies beside it, so the horizontal bar stays empty.
  SCROLLINFO none{};
  none.cbSize = sizeof none;
  none.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  SetScrollInfo(window_, SB_HORZ, &none, TRUE);
}

void ReportViewWin32::Indexing(bool on) {
  const bool was = indexing_;
  indexing_ = on;
  if (on) {
    // Windows raises the interval of 0 to its minimum. Each tick runs one IndexStep, and since
    // WM_TIMER comes after waiting input, the view answers keys and mouse between steps.
    SetTimer(window_, kIndexTimer, 0, nullptr);
    return;
  }
  KillTimer(window_, kIndexTimer);
  // The busy cursor goes as soon as every line is known, not at the next mouse move.
  POINT mouse;
  // The cursor is changed just when indexing was on and the mouse is over this window; elsewhere
  // it belongs to another window.
  if (was && GetCursorPos(&mouse) && WindowFromPoint(mouse) == window_) {
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM)));
  }
}

void ReportViewWin32::DragTimer(bool on) {
  if (on) {
    // A mouse held still sends no WM_MOUSEMOVE, so each tick gives the controller its current
    // position through DragStep.
    SetTimer(window_, kDragTimer, 50, nullptr);
  } else {
    KillTimer(window_, kDragTimer);
  }
}

void ReportViewWin32::UpdateCaret() {
  // Without the focus the view has no caret to move; WM_SETFOCUS creates one and calls this again.
  if (!focused_) return;
  const view::Rect caret = controller_.CaretRect();
  // Off screen, the caret is hidden, so that nothing that follows it (a magnifier) leaves the view.
  if (caret.Empty()) {
    if (caret_shown_) HideCaret(window_);
    caret_shown_ = false;
    return;
  }
  // The position is set before the caret is shown, so that it does not appear at its old place.
  SetCaretPos(caret.x, caret.y);
  if (!caret_shown_) ShowCaret(window_);
  caret_shown_ = true;
}

// --- clipboard ----------------------------------------------------------------------------------

// A global memory block of count elements of T, filled by fill(T*); nullptr when none.
template <typename T, typename Fill>
HGLOBAL GlobalBlock(size_t count, Fill fill) {
  // The clipboard needs moveable memory. The block is not cleared, so fill must write all count
  // elements, the terminator included.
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
    // Emptying also makes owner the clipboard's owner, which must happen before data is set.
    EmptyClipboard();
    // A handle that was taken is set to nullptr so that the frees below pass it by.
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
void ReportViewWin32::CopySelection() {
  const view::ReportModel& model = controller_.Model();
  const auto [from, to] = model.Selection();
  auto piece = [&, from = from, to = to](size_t line) {
    const std::string_view bytes = model.Line(line);
    const size_t start = line == from.line ? from.byte : 0;
    const size_t end = line == to.line ? to.byte : bytes.size();
    return bytes.substr(start, end - start);
  };
  // This pass counts and the next ones write, so both must treat each line alike. "ab" and "c"
  // need 2 + 2 + 1 = 5 units, and the block gets 6 with its terminator.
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
      // Changes the copy, not the report, and keeps the length that was counted.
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
  if (!command_) return;
  const std::string command = command_();
  // The conversion takes its length as an int, so a longer command is not copied.
  if (command.empty() || command.size() > INT_MAX) return;
  const int length = static_cast<int>(command.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, command.data(), length, nullptr, 0);
  HGLOBAL wide = GlobalBlock<wchar_t>(static_cast<size_t>(units) + 1, [&](wchar_t* out) {
    MultiByteToWideChar(CP_ACP, 0, command.data(), length, out, units);
    // The length passed leaves out the terminator, so the conversion writes none; a failed
    // conversion has 0 units and becomes an empty text.
    out[units] = 0;
  });
  HGLOBAL narrow = GlobalBlock<char>(command.size() + 1, [&](char* out) {
    std::memcpy(out, command.data(), command.size());
    out[command.size()] = 0;
  });
  PutOnClipboard(window_, wide, narrow);
}

// --- find and save ------------------------------------------------------------------------------

// What the find dialog sends its owner: registered once, the same number in every program.
UINT FindMessageId() {
  static const UINT id = RegisterWindowMessageW(FINDMSGSTRINGW);
  return id;
}

// The system's own find box, modeless: Find Next (Enter) finds down or up as its direction says;
// a text changed there is looked for from the selection's start. Escape or Cancel closes it.
void ReportViewWin32::ShowFind(bool open) {
  if (!open) {
    if (find_dialog_ == nullptr) return;
    // Asked before the dialog is destroyed, when the answer would be lost. The view takes the
    // focus just when the dialog had it, so closing the dialog does not pull it from another
    // window.
    const bool had_focus = GetFocus() != nullptr && (GetFocus() == find_dialog_ || IsChild(find_dialog_, GetFocus()));
    // The member is cleared first, so that code reached from DestroyWindow does not use the dying
    // dialog.
    HWND dialog = std::exchange(find_dialog_, nullptr);
    DestroyWindow(dialog);
    if (had_focus) SetFocus(window_);
    return;
  }
  const std::string& text = controller_.FindText();
  // A text of 1024 bytes or more, or one that needs more than 255 units, makes units 0 and opens
  // the field empty; the last unit is left for the terminator.
  const int units = text.size() < 1024 ? MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                              find_what_, static_cast<int>(std::size(find_what_)) - 1)
                                        : 0;
  find_what_[std::max(units, 0)] = L'\0';
  if (find_dialog_ != nullptr) {
    // An open dialog is reused: its field gets the new text, then the focus and the selection
    // below.
    SetDlgItemTextW(find_dialog_, edt1, find_what_);
  } else {
    find_ = {};
    find_.lStructSize = sizeof find_;
    find_.hwndOwner = window_;
    // Match case and whole word are hidden because FindMessage acts on the text and the direction
    // alone.
    find_.Flags = FR_DOWN | FR_HIDEMATCHCASE | FR_HIDEWHOLEWORD;
    find_.lpstrFindWhat = find_what_;
    find_.wFindWhatLen = static_cast<WORD>(std::size(find_what_));
    find_dialog_ = FindTextW(&find_);
    if (find_dialog_ == nullptr) return;
  }
  SetFocus(GetDlgItem(find_dialog_, edt1));
  // Selects the whole text, so that typing replaces it.
  SendDlgItemMessageW(find_dialog_, edt1, EM_SETSEL, 0, -1);
}

void ReportViewWin32::FindMessage(const FINDREPLACEW& find) {
  if (find.Flags & FR_DIALOGTERM) {
    // The dialog is closing by itself. The handle is cleared before CloseFind, so that a
    // ShowFind(false) from the controller finds nothing to destroy.
    find_dialog_ = nullptr;
    if (controller_.FindOpen()) controller_.CloseFind();
    return;
  }
  if (!(find.Flags & FR_FINDNEXT)) return;
  const std::string text = Utf8Of(find_what_, std::wcslen(find_what_));
  if (text != controller_.FindText()) {
    controller_.SetFindText(text);
  } else {
    // The argument is true when the dialog's direction is up.
    controller_.FindNext(!(find.Flags & FR_DOWN));
  }
}

void ReportViewWin32::SaveAs() {
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetAncestor(window_, GA_ROOT);
  dialog.lpstrFilter = L"All files (*.*)\0*.*\0";
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = L"Save As";
  // In the folder named, under the name given.
  std::wstring folder;
  if (!save_start_.empty()) {
    const size_t cut = save_start_.find_last_of(L"\\/");
    folder = cut == std::wstring::npos ? std::wstring() : save_start_.substr(0, cut + 1);
    const std::wstring file = cut == std::wstring::npos ? save_start_ : save_start_.substr(cut + 1);
    if (file.size() < name.size()) std::copy(file.begin(), file.end(), name.begin());
    if (!folder.empty()) dialog.lpstrInitialDir = folder.c_str();
  }
  // The working directory stays the one the program was started in.
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  // The focus goes back where it was: without it, a system that activated nothing after the
  // dialog (Wine with no window manager, under load) leaves the window deaf to its keys.
  const HWND focus = GetFocus();
  const bool chosen = GetSaveFileNameW(&dialog) != FALSE;
  if (focus != nullptr && IsWindow(focus)) {
    SetForegroundWindow(GetAncestor(focus, GA_ROOT));
    SetFocus(focus);
  }
  if (chosen) SaveTo(name.data());
}

bool ReportViewWin32::SaveTo(const std::wstring& path) {
  const std::string name = Utf8Of(path.data(), path.size());
  if (platform::ReplaceWholeFile(name, controller_.Model().Lines().Original())) return true;
  std::wstring said = L"The report could not be saved as " + path;
  if (say_why_) {
    // The system's words come in the ANSI code page.
    const std::string why = platform::WhyNotReplaced(name);
    std::wstring wide(why.size(), L'\0');
    const int n = why.empty() ? 0
                              : MultiByteToWideChar(CP_ACP, 0, why.data(), static_cast<int>(why.size()), wide.data(),
                                                    static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    said += L": " + wide;
  }
  said += L".";
  MessageBoxW(GetAncestor(window_, GA_ROOT), said.c_str(), L"Save As", MB_OK | MB_ICONWARNING);
  return false;
}

std::string ReportViewWin32::ClipboardText() {
  std::string utf8;
  if (!OpenClipboard(window_)) return utf8;
  // The handle stays the clipboard's: it is unlocked but not freed, and the text is copied out
  // before the clipboard is closed.
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (text != nullptr) {
    // The search ends at the first NUL or at the end of the block, so text put there without a
    // terminator is not read past its memory.
    const size_t limit = GlobalSize(data) / sizeof(wchar_t);
    utf8 = Utf8Of(text, static_cast<size_t>(std::find(text, text + limit, L'\0') - text));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return utf8;
}

// What assistive technology and WM_GETTEXT get (see ReportController::OfferedLines), lines
// joined by CR LF.
std::wstring ReportViewWin32::OfferedText() const {
  // The range is half open: end is not included, and an empty range gives an empty text.
  const auto [first, end] = controller_.OfferedLines();
  std::wstring text;
  for (size_t line = first; line < end; ++line) {
    const std::string_view bytes = controller_.Model().Line(line);
    const size_t at = text.size();
    // The text grows by exactly what WriteShownUtf16 will write, so the line is converted in
    // place.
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
  // From here on each way out calls EndPaint, which must pair with BeginPaint.
  if (target == nullptr) return;
  if (memory_.dc == nullptr || memory_.buffer == nullptr) {
    FillRect(target, &paint.rcPaint, GetSysColorBrush(COLOR_WINDOW));
    EndPaint(window_, &paint);
    return;
  }
  const int width = controller_.Width();
  const int height = controller_.Height();
  const int row_height = controller_.RowHeight();
  const RECT all{0, 0, width, height};
  FillRect(memory_.dc, &all, GetSysColorBrush(COLOR_WINDOW));
  SetTextColor(memory_.dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(memory_.dc, GetSysColor(COLOR_WINDOW));
  SetBkMode(memory_.dc, TRANSPARENT);
  for (const auto& piece : controller_.Pieces()) {
    // The cast holds because the layouts come from LayOut, which makes nothing but
    // UniscribeSegment.
    const auto& s = static_cast<const UniscribeSegment&>(*piece.segment->layout);
    // Draws the piece's rows downwards from its y and stops at the view's lower edge. y is
    // unsigned here, so a piece must not start above the view.
    for (size_t row = piece.row, y = static_cast<size_t>(piece.y); row < piece.row + piece.rows && y < static_cast<size_t>(height);
         ++row, y += static_cast<size_t>(row_height)) {
      SCRIPT_STRING_ANALYSIS analysis = s.Analysis(row);
      // An empty row has nothing to draw but still takes up its height, since y moves on in the
      // loop's header.
      if (analysis == nullptr) continue;
      const int start = s.RowStart(row);
      const int end = s.RowEnd(row);
      int selected_from = 0;
      int selected_to = 0;
      // The selection is cut to the row and counted from its start. For a row of units 10 to 20, a
      // selection of 15 to 30 becomes 5 to 10, and one of 0 to 5 becomes 0 to 0, which marks
      // nothing.
      if (piece.selected_from < piece.selected_to) {
        selected_from = std::clamp(piece.selected_from, start, end) - start;
        selected_to = std::clamp(piece.selected_to, start, end) - start;
      }
      ScriptStringOut(analysis, kMargin, static_cast<int>(y), 0, nullptr, selected_from, selected_to, FALSE);
    }
  }
  // DrawFocusRect inverts pixels, so drawing it twice would remove it; the buffer was filled anew
  // above, so it is drawn once.
  if (focused_) {
    RECT focus{1, 1, width - 1, height - 1};
    DrawFocusRect(memory_.dc, &focus);
  }
  // One copy of the finished picture keeps half-drawn states off the screen.
  BitBlt(target, 0, 0, width, height, memory_.dc, 0, 0, SRCCOPY);
  EndPaint(window_, &paint);
}

// --- input --------------------------------------------------------------------------------------

void ReportViewWin32::KeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  auto press = [&](Key view_key) { controller_.Press(view_key, shift, control); };
  if (control && key == 'A') return press(Key::kSelectAll);
  // Must come before the test for Ctrl+C, which does not look at Shift. With no command set,
  // Ctrl+Shift+C falls through to that test and copies the selection.
  if (control && shift && key == 'C' && command_) return CopyCommand();
  if (control && key == 'F') return press(Key::kFind);
  if (control && key == 'S') return press(Key::kSave);
  if (key == VK_F3 && !control) return press(Key::kFindNext);
  if (key == VK_ESCAPE) return press(Key::kEscape);
  if (control && (key == 'C' || key == VK_INSERT)) return press(Key::kCopy);
  if ((control && key == 'V') || (shift && key == VK_INSERT)) return press(Key::kPaste);
  // Tested before the switch, so that Shift+Delete cuts and does not reach VK_DELETE there.
  if ((control && key == 'X') || (shift && key == VK_DELETE)) return press(Key::kCut);
  switch (key) {
    case VK_LEFT:
      return press(Key::kLeft);
    case VK_RIGHT:
      return press(Key::kRight);
    case VK_UP:
      return press(Key::kUp);
    case VK_DOWN:
      return press(Key::kDown);
    case VK_PRIOR:
      return press(Key::kPageUp);
    case VK_NEXT:
      return press(Key::kPageDown);
    case VK_HOME:
      return press(Key::kHome);
    case VK_END:
      return press(Key::kEnd);
    case VK_DELETE:
      return press(Key::kDelete);
    default:
      // Backspace, Enter and typing come as characters.
      return press(Key::kOther);
  }
}

void ReportViewWin32::Char(wchar_t c) {
  if (c == L'\b') {
    controller_.Press(Key::kBackspace, false, false);
    return;
  }
  if (c == L'\r') {
    controller_.Press(Key::kEnter, false, false);
    return;
  }
  // Control characters come from Ctrl with a letter, Escape and Tab: none is text here.
  if (c < 0x20 || c == 0x7F) return;
  // A character beyond U+FFFF comes as two messages: U+1F600 arrives as D83D, kept here, then
  // DE00, and the pair is typed as one character of four UTF-8 bytes.
  if (c >= 0xD800 && c < 0xDC00) {
    high_surrogate_ = c;
    return;
  }
  if (c >= 0xDC00 && c < 0xE000) {
    // A second half without a first is no character and is dropped.
    if (high_surrogate_ == 0) return;
    const wchar_t pair[2] = {high_surrogate_, c};
    high_surrogate_ = 0;
    return controller_.Type(Utf8Of(pair, 2));
  }
  // An ordinary character ends the wait, so a lone first half is not joined to a later second
  // half.
  high_surrogate_ = 0;
  controller_.Type(Utf8Of(&c, 1));
}

void ReportViewWin32::Scroll(int code) {
  switch (code) {
    case SB_LINEUP:
      return controller_.Scroll(view::ScrollStep::kLineUp);
    case SB_LINEDOWN:
      return controller_.Scroll(view::ScrollStep::kLineDown);
    case SB_PAGEUP:
      return controller_.Scroll(view::ScrollStep::kPageUp);
    case SB_PAGEDOWN:
      return controller_.Scroll(view::ScrollStep::kPageDown);
    case SB_TOP:
      return controller_.Scroll(view::ScrollStep::kTop);
    case SB_BOTTOM:
      return controller_.Scroll(view::ScrollStep::kBottom);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The message itself carries just 16 bits of the thumb's position; nTrackPos has all 32.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      if (!GetScrollInfo(window_, SB_VERT, &info)) return;
      // The reverse of the sum in SetScrollBar: 119 - 20 + 1 is 100. The second argument below
      // tells the controller that the thumb is at the very end.
      const int last = info.nMax - static_cast<int>(info.nPage) + 1;
      return controller_.ScrolledTo(info.nTrackPos, info.nTrackPos >= last);
    }
    default:
      return;
  }
}

void ReportViewWin32::ContextMenu(LPARAM at) {
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {
    // From the keyboard: under the caret, inside the view.
    const auto [x, y] = controller_.MenuPoint();
    point = {x, y};
    ClientToScreen(window_, &point);
  }
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  static constexpr const wchar_t* kShortcuts[] = {L"\tCtrl+C", L"\tCtrl+V", L"\tCtrl+A",
                                                  L"\tCtrl+F", L"\tCtrl+S", L"\tCtrl+Shift+C"};
  static_assert(std::size(kShortcuts) == view::kMenuItems);
  for (const view::MenuItem& item : controller_.MenuItems()) {
    if (item.separated) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const size_t index = static_cast<size_t>(item.command);
    const std::wstring label = std::wstring(item.label.begin(), item.label.end()) + kShortcuts[index];
    AppendMenuW(menu, MF_STRING | (item.enabled ? 0 : MF_GRAYED), index + 1, label.c_str());
  }
  // The window's journal, past the view's own entries.
  constexpr UINT kJournalEntry = view::kMenuItems + 1;
  if (journal_) {
    const std::wstring label = std::wstring(view::kJournalMenuLabel.begin(), view::kJournalMenuLabel.end()) + L"\tCtrl+J";
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kJournalEntry, label.c_str());
  }
  const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr);
  DestroyMenu(menu);
  if (chosen >= 1 && chosen <= view::kMenuItems) controller_.Choose(static_cast<view::MenuCommand>(chosen - 1));
  if (chosen == kJournalEntry && journal_) journal_();
}

LRESULT ReportViewWin32::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // Signed as well: while the mouse is captured it may be left of or above the view. A lambda,
  // because lparam is a point in the mouse messages alone.
  auto point = [&] { return POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))}; };
  // The number is known at run time, so it cannot be a case of the switch.
  if (message == FindMessageId() && lparam != 0) {
    FindMessage(*reinterpret_cast<const FINDREPLACEW*>(lparam));
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as done; erasing it before Paint copies its buffer would flicker.
      return 1;
    case WM_SIZE:
      Relayout();
      return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wparam);
      if (font_ == nullptr) font_ = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
      // Selected before Relayout, which measures it.
      if (memory_.dc != nullptr) SelectObject(memory_.dc, font_);
      Relayout();
      if (focused_) {
        // The caret is as tall as a row, so a new font needs a new one. Creating it replaces the
        // old caret and starts hidden, hence the reset before UpdateCaret.
        CreateCaret(window_, nullptr, 1, controller_.RowHeight());
        caret_shown_ = false;
        UpdateCaret();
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
      CreateCaret(window_, nullptr, 1, controller_.RowHeight());
      caret_shown_ = false;
      UpdateCaret();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      caret_shown_ = false;
      // Windows has one caret per message queue, so it is given up for the window that gets the
      // focus next.
      DestroyCaret();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        // While lines are still being found the view works on: the arrow with an hourglass.
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(indexing_ ? IDC_APPSTARTING : IDC_IBEAM)));
        return TRUE;
      }
      break;
    case WM_TIMER:
      if (wparam == kIndexTimer) {
        controller_.IndexStep();
      } else if (wparam == kDragTimer) {
        POINT mouse;
        // WM_TIMER carries no mouse position, so it is asked for and turned into client
        // coordinates.
        GetCursorPos(&mouse);
        ScreenToClient(window_, &mouse);
        controller_.DragStep(mouse.x, mouse.y);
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
    case WM_MOUSEWHEEL: {
      // Stays 3 if the setting cannot be read.
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      controller_.Wheel(GET_WHEEL_DELTA_WPARAM(wparam),
                        lines == WHEEL_PAGESCROLL ? view::kWheelPage : static_cast<int>(lines));
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (GetFocus() != window_) SetFocus(window_);
      // With the capture, moves and the release still arrive when the mouse leaves the view during
      // a drag.
      SetCapture(window_);
      controller_.MouseDown(point().x, point().y, (wparam & MK_SHIFT) != 0);
      return 0;
    case WM_LBUTTONDBLCLK:
      controller_.DoubleClick(point().x, point().y);
      return 0;
    case WM_MOUSEMOVE:
      if (controller_.Dragging()) controller_.MouseMove(point().x, point().y);
      return 0;
    case WM_LBUTTONUP:
      // Releasing the capture sends WM_CAPTURECHANGED, where MouseUp is called. A drag thus ends
      // in one place, also when another window takes the capture.
      if (controller_.Dragging()) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      controller_.MouseUp();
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
      // wparam counts the terminator too: 10 units with a wparam of 5 give 4 units, a NUL in the
      // fifth place and the result 4.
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
  // Null before WM_NCCREATE and after WM_NCDESTROY; messages at those times go to DefWindowProcW.
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Nothing may leave through the system's dispatch. Out of memory, what was asked is left
  // undone and the view stays as it was; any other exception is a fault and ends the program.
  try {
    if (message == WM_NCCREATE) {
      view = new ReportViewWin32(window);
      // Stored after the constructor has finished; control then goes on to DefWindowProcW, which
      // WM_NCCREATE needs too. If the constructor runs out of memory, nothing is stored, and the
      // FALSE below makes the window's creation fail.
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    } else if (message == WM_NCDESTROY) {
      // Cleared before the delete, so that messages sent during destruction do not reach a
      // half-destroyed view.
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
  // Static, so that the address passed to ShowStrayBytesIn stays valid after the return.
  static view::CodePageBytes table{};
  const UINT code_page = GetACP();
  CPINFO info{};
  if (code_page == CP_UTF8 || !GetCPInfo(code_page, &info) || info.MaxCharSize != 1) return;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t c = 0;
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &byte, 1, &c, 1) == 1) {
      // The table covers the upper half: in Windows-1252, byte 0xE9 goes to index 0x69 as U+00E9.
      // A byte with no character in the code page keeps 0.
      table[static_cast<size_t>(b - 0x80)] = static_cast<char16_t>(c);
    }
  }
  view::ShowStrayBytesIn(&table);
}

}  // namespace

bool RegisterReportView(HINSTANCE instance) {
  // The static's initialiser runs the setup on the first call; later calls skip it.
  static const bool once = (ShowStrayBytesInSystemCodePage(), true);
  (void)once;
  WNDCLASSEXW view{};
  view.cbSize = sizeof view;
  // Without this style a double click would arrive as two WM_LBUTTONDOWN and no WM_LBUTTONDBLCLK.
  view.style = CS_DBLCLKS;
  view.lpfnWndProc = ReportViewProc;
  view.hInstance = instance;
  view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
  view.lpszClassName = kReportViewClass;
  if (RegisterClassExW(&view) != 0) return true;
  // A second registration counts as success, so callers need not keep track of the first.
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SetReportViewCommand(HWND window, std::function<std::string()> command) {
  // The user data is taken for a view unchecked, so window must be of the report view's class; the
  // same holds for the functions below.
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view != nullptr) view->SetCommand(std::move(command));
}

void SetReportViewJournal(HWND window, std::function<void()> open) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view != nullptr) view->SetJournal(std::move(open));
}

// Null while the dialog is closed. A message loop can pass the handle to IsDialogMessage, which
// gives a modeless dialog its Tab, Enter and Escape.
HWND ReportViewFindDialog(HWND window) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return view != nullptr ? view->FindDialog() : nullptr;
}

// False also when the window has no view or memory runs out; in those two cases no message box is
// shown.
bool SaveReportViewTo(HWND window, const std::wstring& path) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  try {
    return view != nullptr && view->SaveTo(path);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void SetReportViewText(HWND window, std::shared_ptr<const void> keeper, std::string_view report,
                       std::vector<size_t> value_breaks) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return;
  try {
    view->SetReport(std::move(keeper), report, std::move(value_breaks));
  } catch (const std::bad_alloc&) {
  }
}

namespace {

// The view's object behind window, or null; what reaches it is done unless memory runs out.
template <typename Action>
void WithView(HWND window, Action&& action) {
  auto* view = reinterpret_cast<ReportViewWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return;
  try {
    action(*view);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void SetReportViewSaving(HWND window, const std::wstring& start) {
  WithView(window, [&](ReportViewWin32& view) { view.SetSaving(start); });
}

void ReportViewCommand(HWND window, view::MenuCommand command) {
  WithView(window, [&](ReportViewWin32& view) { view.Controller().Choose(command); });
}

bool ReportViewHasSelection(HWND window) {
  bool has = false;
  WithView(window, [&](ReportViewWin32& view) { has = view.Controller().Model().HasSelection(); });
  return has;
}

bool ReportViewShowsEdits(HWND window) {
  bool shows = false;
  WithView(window, [&](ReportViewWin32& view) { shows = view.Controller().ShowsEdits(); });
  return shows;
}

void ReportViewBackToReport(HWND window) {
  WithView(window, [&](ReportViewWin32& view) { view.Controller().BackToReport(); });
}

std::optional<view::ChangesGlance> ReportViewGlance(HWND window) {
  std::optional<view::ChangesGlance> glance;
  WithView(window, [&](ReportViewWin32& view) { glance = view.Controller().Glance(); });
  return glance;
}

void ReportViewShowLineAtTop(HWND window, size_t line) {
  WithView(window, [&](ReportViewWin32& view) { view.Controller().ShowLineAtTop(line); });
}
