/*
 * Builds and runs a top-level window that lists launches, filters them, and shows below the list
 * either the changes of one launch or two launches side by side. The form holds the controls while
 * a controller holds the rows, the picks and the pane: user actions go to the controller, which
 * calls back through ListChanged, PaneChanged and Working, and the form then reads its state
 * again. Both lists are virtual, so a cell's text is fetched from the controller when the list
 * asks for it. Longer work advances one Step per timer message, which leaves the window
 * responsive. The order of calls is Create, SetFonts, Show; closing only hides the window, so a
 * later Show finds the same state.
 */
#include "app/win32/journal_window_win32.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The list view's messages are sent in their wide forms by name: this build defines no UNICODE.
#include <commctrl.h>

#include "app/journal_source.h"
#include "app/win32/report_view_win32.h"
#include "view/journal_controller.h"
#include "view/shown_text.h"
#include "view/window_policy.h"

namespace {

// Control ids, which come back in the low word of WM_COMMAND. They must stay clear of IDOK (1) and
// IDCANCEL (2), which Handle takes for Enter and Escape.
constexpr int kFilterLabelId = 200;
constexpr int kFilterId = 201;
constexpr int kListId = 202;
constexpr int kCompareId = 203;
constexpr int kSideId = 204;
constexpr int kKeepId = 205;
constexpr int kStatusId = 206;
constexpr int kChangesId = 207;
constexpr int kPairId = 208;
constexpr UINT_PTR kStepTimer = 1;
// The selection changed: one post, however many notices the list view sends for it.
constexpr UINT kSelectionChanged = WM_APP + 1;
// Limits the edit control and also sizes the buffer in TextOf, so what can be typed can also be
// read back whole.
constexpr size_t kFilterLimit = 1024;  // characters typed into the filter
// Differing rows of the pair on a tint of their own, the baseline's row on another.
constexpr COLORREF kDiffersTint = RGB(255, 236, 179);
constexpr COLORREF kBaselineTint = RGB(214, 234, 255);

// Our own words (labels, headings, the status line), which are UTF-8.
std::wstring Wide(std::string_view utf8) {
  // One unit per byte is always enough, because UTF-8 never takes fewer bytes than UTF-16 takes
  // units: the ellipsis is 3 bytes and 1 unit. This saves a call that only measures.
  std::wstring wide(utf8.size(), L'\0');
  const int n = utf8.empty() ? 0
                             : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                                   static_cast<int>(wide.size()));
  // The surplus is cut here; a failed conversion returns 0 and gives an empty string.
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

// What a launch handed over (arguments, variables, paths), as the report view shows it: odd
// bytes and controls as their symbols.
std::wstring Shown(std::string_view bytes) {
  // Sized by the measuring function, then cut to the count really written. The cast holds because
  // wchar_t is 16 bits wide on Windows.
  std::wstring wide(view::ShownUnits(bytes), L'\0');
  wide.resize(view::WriteShownUtf16(bytes, reinterpret_cast<char16_t*>(wide.data())));
  return wide;
}

std::string Utf8Of(const std::wstring& wide) {
  // WideCharToMultiByte treats a length of 0 as an error, so an empty string is answered without
  // it.
  if (wide.empty()) return {};
  // The first call only measures the bytes needed, the second converts. Without a terminating null
  // in the length, none lands in the result.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

std::wstring TextOf(HWND control) {
  // One character more than the limit, for the null that GetWindowTextW writes; its return value
  // leaves that null out, so the resize drops it.
  std::wstring text(kFilterLimit + 1, L'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(control, text.data(), static_cast<int>(text.size())))));
  return text;
}

// Owns its window, the journal source and the bold font. The window procedure and both list
// subclasses hold a plain pointer to this object, so it must not be moved or copied, and the
// window must not outlive it.
class JournalForm : public JournalWindow, private view::JournalHost {
 public:
  // source must not be null: the controller is bound to *source_ right here, before any window
  // exists.
  JournalForm(HWND owner, std::unique_ptr<view::JournalSource> source)
      : owner_(owner), source_(std::move(source)), controller_(*this, *source_) {}
  ~JournalForm() override {
    // handle_ is null if the window has gone already, for example along with its owner.
    // DestroyWindow sends its last messages into WindowProc before it returns, so it has to run
    // while the members are still alive; the font goes after the controls that use it.
    if (handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
    if (bold_ != nullptr) DeleteObject(bold_);
  }
  JournalForm(const JournalForm&) = delete;
  JournalForm& operator=(const JournalForm&) = delete;

  bool Create();
  void Show() override;
  HWND Handle() const override { return handle_; }
  HWND FindDialog() const override { return changes_ != nullptr ? ReportViewFindDialog(changes_) : nullptr; }
  void SetFonts(HFONT gui, HFONT report, int dpi) override;

 private:
  // view::JournalHost
  void ListChanged() override;
  void PaneChanged() override;
  void Working(bool on) override;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ListText(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                   DWORD_PTR self);
  // Reached through WindowProc, which catches std::bad_alloc around it.
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Notify(NMHDR& header);
  LRESULT ListDraw(NMLVCUSTOMDRAW& draw);
  LRESULT PairDraw(NMLVCUSTOMDRAW& draw);
  void Layout();
  void SelectionChanged();
  void Command(int id);
  // Row numbers from the top down, at most three of them.
  std::vector<size_t> SelectedRows() const;
  std::optional<size_t> ShownLaunchRow() const;
  void EnableButtons();
  void SelectPicked();
  void UnfoldFocused();
  std::wstring Cell(size_t row, size_t column) const;
  std::wstring PairCell(size_t row, size_t column) const;
  std::wstring ListingText(HWND list) const;

  HWND owner_;
  std::unique_ptr<view::JournalSource> source_;  // declared before controller_, which reads it
  view::JournalController controller_;
  // Set during WM_NCCREATE and cleared at WM_NCDESTROY, so it is null whenever there is no window.
  // The child controls below are destroyed by the system together with it.
  HWND handle_ = nullptr;
  HWND filter_label_ = nullptr;
  HWND filter_ = nullptr;
  HWND list_ = nullptr;
  HWND compare_ = nullptr;
  HWND side_ = nullptr;
  HWND keep_ = nullptr;
  HWND status_ = nullptr;
  HWND changes_ = nullptr;
  HWND pair_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window was last left
  // Belongs to the caller and is not deleted here, unlike bold_, which is made from it.
  HFONT gui_ = nullptr;
  HFONT bold_ = nullptr;  // the launch shown, in the list
  std::wstring pair_titles_[2];
  int dpi_ = 96;
  // True while a kSelectionChanged message is waiting in the queue.
  bool selection_posted_ = false;
  bool selecting_ = false;  // the selection is being set from the controller's picks
  // The position is worked out once; later showings leave the window where the user put it.
  bool placed_ = false;
  bool opened_ = false;
  std::wstring cell_;  // the text handed to a list view, kept until its next request
};

// Makes the window and its controls, all still hidden or without size. After a false return the
// object can only be destroyed, and its destructor removes whatever had been made.
bool JournalForm::Create() {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner_, GWLP_HINSTANCE));
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = WindowProc;
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  form.lpszClassName = kJournalWindowClass;
  // A class left from an earlier journal window in the same process serves again, so that error
  // counts as success.
  if (RegisterClassExW(&form) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // The changes pane is a child of the report view's class, which must be registered before that
  // child is created.
  if (!RegisterReportView(instance)) return false;
  const std::wstring title = Wide(view::kJournalTitle) + L" \u2014 Tarvel";
  // The last argument carries this object to WindowProc, which stores it in the window at
  // WM_NCCREATE. The size is provisional, as Show sets the one that fits the DPI and the monitor.
  handle_ = CreateWindowExW(WS_EX_CONTROLPARENT, kJournalWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 760, 560, owner_, nullptr, instance, this);
  if (handle_ == nullptr) return false;
  auto child = [&](DWORD ex, const wchar_t* cls, std::wstring_view text, DWORD style, int id) {
    // A string_view need not end in a null, which CreateWindowExW requires, hence the copy. Size
    // and position stay 0 until Layout gives them.
    const std::wstring label(text);
    return CreateWindowExW(ex, cls, label.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, handle_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  };
  // In the tab order: the filter, the list, the buttons, the pane below.
  filter_label_ = child(0, L"STATIC", L"&Filter:", SS_LEFT | SS_CENTERIMAGE, kFilterLabelId);
  filter_ = child(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kFilterId);
  // LVS_OWNERDATA makes the list keep no rows: it knows a count and asks for text by
  // LVN_GETDISPINFOW. Without LVS_SINGLESEL several rows can be selected, which picking two
  // launches needs, and LVS_SHOWSELALWAYS keeps them visible while the focus is elsewhere.
  list_ = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                kListId);
  // The three buttons start disabled, since nothing is selected yet; EnableButtons decides from
  // then on.
  compare_ = child(0, L"BUTTON", Wide(view::kCompareLabel), WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, kCompareId);
  side_ = child(0, L"BUTTON", Wide(view::kSideBySideLabel), WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, kSideId);
  keep_ = child(0, L"BUTTON", Wide(view::kKeepLabel), WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, kKeepId);
  // SS_NOPREFIX shows an ampersand in the status as itself instead of underlining the next
  // character.
  status_ = child(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, kStatusId);
  changes_ = child(WS_EX_CLIENTEDGE, kReportViewClass, L"", WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, kChangesId);
  pair_ = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | LVS_SINGLESEL, kPairId);
  for (HWND control : {filter_label_, filter_, list_, compare_, side_, keep_, status_, changes_, pair_}) {
    if (control == nullptr) return false;
  }
  // The two panes share one rectangle in Layout, so no more than one may be visible at a time;
  // PaneChanged keeps to that.
  ShowWindow(changes_, SW_HIDE);
  ShowWindow(pair_, SW_HIDE);
  SendMessageW(filter_, EM_LIMITTEXT, kFilterLimit, 0);
  // Shown by the system where its edit control has cue banners (common controls 6).
  const std::wstring placeholder = Wide(view::kFilterPlaceholder);
  SendMessageW(filter_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(placeholder.c_str()));
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  ListView_SetExtendedListViewStyle(pair_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (size_t column = 0; column < view::kJournalColumns; ++column) {
    // The structure wants a writable pointer, so the heading is a non-const local. The list copies
    // it on insertion, and it may go at the end of the turn.
    std::wstring heading = Wide(view::JournalHeading(static_cast<view::JournalColumn>(column)));
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_SUBITEM;
    c.pszText = heading.data();
    c.iSubItem = static_cast<int>(column);
    SendMessageW(list_, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&c));
  }
  // The pair's columns start without headings. PaneChanged names the second and third after the
  // two launches, and the first stays blank.
  for (int column = 0; column < 3; ++column) {
    wchar_t empty[] = L"";
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_SUBITEM;
    c.pszText = empty;
    c.iSubItem = column;
    SendMessageW(pair_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
  }
  // Read from outside as a reader reads them: each list answers WM_GETTEXT with its rows.
  SetWindowSubclass(list_, ListText, 1, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(pair_, ListText, 2, reinterpret_cast<DWORD_PTR>(this));
  return true;
}

// Call it after Create and again when the DPI or a font changes. The fonts stay the caller's and
// must live as long as the controls use them; the bold one is derived here and replaced at each
// call.
void JournalForm::SetFonts(HFONT gui, HFONT report, int dpi) {
  dpi_ = dpi;
  gui_ = gui;
  for (HWND control : {filter_label_, filter_, list_, compare_, side_, keep_, status_, pair_}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(gui), TRUE);
  }
  // The changes are report text, so they take the report's font and not the interface's.
  SendMessageW(changes_, WM_SETFONT, reinterpret_cast<WPARAM>(report), TRUE);
  LOGFONTW bold{};
  // With no font, or one that can't be read, the earlier bold font stays; if there is none, the
  // lists draw without bold.
  if (gui != nullptr && GetObjectW(gui, sizeof bold, &bold) != 0) {
    bold.lfWeight = FW_BOLD;
    if (bold_ != nullptr) DeleteObject(bold_);
    bold_ = CreateFontIndirectW(&bold);
  }
  // Every distance in Layout is scaled by dpi_, so a new DPI needs a new layout even though the
  // window keeps its size.
  Layout();
}

void JournalForm::Show() {
  if (!placed_) {
    // Over its owner, a little down and right, at the owner's DPI, inside the work area of the
    // owner's monitor.
    RECT owner{};
    GetWindowRect(owner_, &owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The primary screen stands in when the monitor can't be queried.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTOPRIMARY), &monitor)) work = monitor.rcWork;
    const int width = std::min<int>(ScaledToDpi(760, dpi_), work.right - work.left);
    const int height = std::min<int>(ScaledToDpi(560, dpi_), work.bottom - work.top);
    // The outer max wins, so the left edge is never lost. In a work area from 0 to 1920 with a
    // width of 760, left can be at most 1160: an owner at 1500 gives 1160, an owner at -300 gives
    // 0.
    const int left = std::max<int>(work.left, std::min<int>(owner.left + ScaledToDpi(40, dpi_), work.right - width));
    const int top = std::max<int>(work.top, std::min<int>(owner.top + ScaledToDpi(40, dpi_), work.bottom - height));
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = true;
  }
  // The folder as it is now, the filter and the pick kept where they still apply.
  controller_.Open();
  // On the first opening the list is filled here whether or not Open called back.
  if (!opened_) {
    opened_ = true;
    ListChanged();
  }
  // SW_SHOW would leave a minimized window minimized.
  ShowWindow(handle_, IsIconic(handle_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(handle_);
  // Comes after the activation, whose WM_ACTIVATE may have put the focus back on the control used
  // last; each Show starts in the filter.
  SetFocus(filter_);
}

// --- host ---------------------------------------------------------------------------------------

void JournalForm::ListChanged() {
  // A call that comes before Create has made the list does nothing.
  if (list_ == nullptr) return;
  // The count goes first, because SelectPicked can only select rows that the list knows of.
  // LVSICF_NOSCROLL keeps the scroll position.
  ListView_SetItemCountEx(list_, static_cast<int>(controller_.RowCount()), LVSICF_NOSCROLL);
  SelectPicked();
  // Rows can change while their number stays the same, so the whole list is repainted.
  InvalidateRect(list_, nullptr, FALSE);
  SetWindowTextW(status_, Wide(controller_.Status()).c_str());
  EnableButtons();
}

// Brings the controls into line with the controller's pane: fills the one that is to show, hides
// the other, then updates status, buttons and layout.
void JournalForm::PaneChanged() {
  if (pair_ == nullptr) return;
  switch (controller_.Pane()) {
    case view::JournalPane::kNone:
      ShowWindow(changes_, SW_HIDE);
      ShowWindow(pair_, SW_HIDE);
      break;
    case view::JournalPane::kChanges: {
      std::string text;
      for (const std::string& line : controller_.PaneLines()) {
        text += line;
        text += "\r\n";
      }
      // The view passed below points into this string, so the string is shared with the report
      // view instead of ending with this block.
      auto kept = std::make_shared<const std::string>(std::move(text));
      SetReportViewText(changes_, kept, *kept);
      ShowWindow(pair_, SW_HIDE);
      ShowWindow(changes_, SW_SHOW);
      break;
    }
    case view::JournalPane::kSideBySide: {
      // The titles are members because the header is given pointers to them; title 0 goes to
      // column 1 and title 1 to column 2.
      pair_titles_[0] = Wide(controller_.PaneTitles().first);
      pair_titles_[1] = Wide(controller_.PaneTitles().second);
      for (int column = 1; column < 3; ++column) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT;
        c.pszText = pair_titles_[column - 1].data();
        SendMessageW(pair_, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
      }
      ListView_SetItemCountEx(pair_, static_cast<int>(controller_.PaneRows().size()), 0);
      InvalidateRect(pair_, nullptr, FALSE);
      ShowWindow(changes_, SW_HIDE);
      ShowWindow(pair_, SW_SHOW);
      break;
    }
  }
  SetWindowTextW(status_, Wide(controller_.Status()).c_str());
  EnableButtons();
  // The list gives up room when a pane opens and takes it back when it closes.
  Layout();
}

void JournalForm::Working(bool on) {
  if (handle_ == nullptr) return;
  if (on) {
    // WM_TIMER is delivered only when no other message waits, so input and painting come before
    // the next step. A second call with the same id replaces the timer and doesn't add one.
    SetTimer(handle_, kStepTimer, 0, nullptr);
  } else {
    KillTimer(handle_, kStepTimer);
  }
}

// --- what is picked -----------------------------------------------------------------------------

std::vector<size_t> JournalForm::SelectedRows() const {
  std::vector<size_t> rows;
  // Three are enough to tell "more than two" from one or two, so a selection of thousands isn't
  // walked through.
  for (int at = ListView_GetNextItem(list_, -1, LVNI_SELECTED); at >= 0 && rows.size() < 3;
       at = ListView_GetNextItem(list_, at, LVNI_SELECTED)) {
    rows.push_back(static_cast<size_t>(at));
  }
  return rows;
}

// The picks stay selected where their rows are shown again (after a filter, a new listing).
void JournalForm::SelectPicked() {
  // Setting item states sends LVN_ITEMCHANGED at once, inside the call. With the flag up, Notify
  // doesn't take these changes for the user's and pick again.
  selecting_ = true;
  // Index -1 addresses all rows, so the old selection goes in one call.
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
  for (const std::string& name : controller_.Picked()) {
    // A pick that has no row at present is skipped, yet it remains a pick of the controller.
    if (const std::optional<size_t> row = controller_.Model().RowOf(name)) {
      ListView_SetItemState(list_, static_cast<int>(*row), LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  selecting_ = false;
}

std::optional<size_t> JournalForm::ShownLaunchRow() const {
  // Walks the rows until one matches; nothing if the launch shown is not among them.
  for (size_t row = 0; row < controller_.RowCount(); ++row) {
    if (controller_.IsShownLaunch(row)) return row;
  }
  return std::nullopt;
}

void JournalForm::EnableButtons() {
  const size_t selected = SelectedRows().size();
  EnableWindow(compare_, selected == 1);
  // One selected row is enough when the launch shown is listed, since Command then uses that as
  // the other side.
  EnableWindow(side_, selected == 2 || (selected == 1 && ShownLaunchRow().has_value()));
  EnableWindow(keep_, controller_.CanKeep());
}

// One row picked compares this launch with it; two, those side by side.
void JournalForm::SelectionChanged() {
  // Lowered first, so that a change of selection made during the work below can post again.
  selection_posted_ = false;
  std::vector<size_t> rows = SelectedRows();
  // With no row selected, or three and more, the picks and the pane stay as they are.
  if (rows.size() == 1) controller_.Pick(rows[0]);
  if (rows.size() == 2) {
    // The one picked before the other stays the first of the controller's picks.
    const std::string first = controller_.Picked().empty() ? std::string() : controller_.Picked().front();
    // SelectedRows gives list order, not the order of picking. If row 7 was picked and row 3 is
    // added, rows is {3, 7}; row 7 is the earlier pick, so the two are swapped and PickTwo gets 7,
    // 3.
    const std::optional<size_t> earlier = controller_.Model().RowOf(first);
    if (earlier && *earlier == rows[1]) std::swap(rows[0], rows[1]);
    controller_.PickTwo(rows[0], rows[1]);
  }
  EnableButtons();
}

void JournalForm::Command(int id) {
  const std::vector<size_t> rows = SelectedRows();
  switch (id) {
    case kCompareId:
      if (rows.size() == 1) controller_.Pick(rows[0]);
      return;
    case kSideId:
      if (rows.size() == 2) controller_.PickTwo(rows[0], rows[1]);
      // One picked: beside the launch shown.
      if (rows.size() == 1) {
        // A launch is not put beside itself, so nothing happens when the selected row is the
        // launch shown. Otherwise the launch shown goes first.
        if (const std::optional<size_t> shown = ShownLaunchRow(); shown && *shown != rows[0]) {
          controller_.PickTwo(*shown, rows[0]);
        }
      }
      return;
    case kKeepId:
      controller_.KeepPicked();
      // The baseline's tint and the status depend on what is kept, so the list is drawn anew.
      ListChanged();
      return;
    default:
      return;
  }
}

// --- the lists' text ----------------------------------------------------------------------------

std::wstring JournalForm::Cell(size_t row, size_t column) const {
  // A request for a row or column that the controller doesn't have gets an empty cell.
  if (row >= controller_.RowCount() || column >= view::kJournalColumns) return {};
  return Shown(controller_.Cell(row, static_cast<view::JournalColumn>(column)));
}

std::wstring JournalForm::PairCell(size_t row, size_t column) const {
  const std::vector<view::SideRow>& rows = controller_.PaneRows();
  if (row >= rows.size()) return {};
  const view::SideRow& r = rows[row];
  // A folded row has text in its first column alone: folded 12 reads "… 12 rows alike", folded 1
  // reads "… 1 row alike".
  if (r.folded > 0) {
    return column == 0 ? Wide("\u2026 " + std::to_string(r.folded) + (r.folded == 1 ? " row alike" : " rows alike"))
                       : std::wstring();
  }
  switch (column) {
    case 0:
      // The sign marks a difference in the text itself, so it can be read without the tint, in
      // ListingText too. The spaces hold its place on the other rows.
      return (r.differs ? std::wstring(L"\u2260 ") : std::wstring(L"   ")) + Shown(r.label);
    case 1:
      // A dash tells a value that is absent from one that is present but empty.
      return r.absent_left ? std::wstring(L"\u2014") : Shown(r.left);
    default:
      return r.absent_right ? std::wstring(L"\u2014") : Shown(r.right);
  }
}

// The rows as shown, columns apart by tabs, rows by CR LF, the headings first; up to 1 MiB.
std::wstring JournalForm::ListingText(HWND list) const {
  std::wstring text;
  HWND header = ListView_GetHeader(list);
  const int columns = header != nullptr ? Header_GetItemCount(header) : 0;
  for (int column = 0; column < columns; ++column) {
    // Longer headings are cut to 255 characters and the null.
    wchar_t heading[256] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = heading;
    c.cchTextMax = 256;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    if (column > 0) text += L'\t';
    text += heading;
  }
  const bool pair = list == pair_;
  const size_t rows = pair ? controller_.PaneRows().size() : controller_.RowCount();
  // The limit is counted in UTF-16 units and tested before each row, so the last row is complete
  // and the text may run somewhat past 1,048,576 units.
  for (size_t row = 0; row < rows && text.size() < (size_t{1} << 20); ++row) {
    text += L"\r\n";
    for (int column = 0; column < columns; ++column) {
      if (column > 0) text += L'\t';
      text += pair ? PairCell(row, static_cast<size_t>(column)) : Cell(row, static_cast<size_t>(column));
    }
  }
  return text;
}

// Sits in front of both list views. It answers the two text messages from the controller's rows
// and passes everything else on, including the column queries that ListingText sends to the same
// window.
LRESULT CALLBACK JournalForm::ListText(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                       DWORD_PTR self) {
  auto* form = reinterpret_cast<JournalForm*>(self);
  try {
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(form->ListingText(window).size());
    if (message == WM_GETTEXT) {
      // A buffer of 0 characters has no room even for the null, and wparam - 1 would wrap round to
      // a huge count.
      if (wparam == 0 || lparam == 0) return 0;
      const std::wstring text = form->ListingText(window);
      // wparam counts the null: a buffer of 5 takes 4 characters and the null, and 4 is returned.
      const size_t count = std::min<size_t>(text.size(), wparam - 1);
      auto* out = reinterpret_cast<wchar_t*>(lparam);
      std::copy_n(text.data(), count, out);
      out[count] = L'\0';
      return static_cast<LRESULT>(count);
    }
  } catch (const std::bad_alloc&) {
    // A C++ exception must not pass through the system's message dispatch, so the caller gets an
    // empty answer.
    return 0;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

// --- layout and messages ------------------------------------------------------------------------

void JournalForm::Layout() {
  RECT client{};
  GetClientRect(handle_, &client);
  auto at = [this](int pixels) { return ScaledToDpi(pixels, dpi_); };
  const int width = client.right;
  const int height = client.bottom;
  const int margin = at(8);
  const int line = at(21);
  const int button_height = at(25);
  const int label = at(40);
  // Widths and heights are held at 0 or more, as a small window would otherwise turn them
  // negative.
  const int inner = std::max(0, width - 2 * margin);
  MoveWindow(filter_label_, margin, margin, label, line, TRUE);
  MoveWindow(filter_, margin + label, margin, std::max(0, inner - label), line, TRUE);
  const int list_top = margin + line + margin;
  // The list has the room while nothing is compared; then two fifths of it.
  const bool pane = controller_.Pane() != view::JournalPane::kNone;
  // Unscaled, with a client height of 520, list_top is 37. An open pane gives below = 483 * 3 / 5
  // = 289 and buttons_top = 198, so the list is 153 high and the pane 281. Without a pane
  // buttons_top is 487 and the list 442 high.
  const int below = pane ? (height - list_top) * 3 / 5 : 0;
  const int buttons_top = std::max(list_top, height - below - margin - button_height);
  MoveWindow(list_, margin, list_top, inner, std::max(0, buttons_top - margin - list_top), TRUE);
  int x = margin;
  for (HWND button : {compare_, side_, keep_}) {
    const int w = at(button == compare_ ? 150 : 110);
    MoveWindow(button, x, buttons_top, w, button_height, TRUE);
    x += w + at(6);
  }
  MoveWindow(status_, x + at(2), buttons_top, std::max(0, width - x - margin), button_height, TRUE);
  const int pane_top = buttons_top + button_height + margin;
  const int pane_height = pane ? std::max(0, height - pane_top - margin) : 0;
  MoveWindow(changes_, margin, pane_top, inner, pane_height, TRUE);
  MoveWindow(pair_, margin, pane_top, inner, pane_height, TRUE);
  // The command line takes what the time, the origin and the difference leave.
  const int fixed[view::kJournalColumns] = {at(160), at(155), 0, at(160)};
  // Room for a vertical scroll bar is set aside even when none shows, so its appearance doesn't
  // push the columns out of view.
  const int rest = inner - fixed[0] - fixed[1] - fixed[3] - GetSystemMetrics(SM_CXVSCROLL) - at(6);
  for (size_t column = 0; column < view::kJournalColumns; ++column) {
    // Column 2 takes the rest, but never less than its minimum; its 0 in the table above is only a
    // placeholder.
    ListView_SetColumnWidth(list_, static_cast<int>(column), column == 2 ? std::max(at(80), rest) : fixed[column]);
  }
  const int label_width = at(150);
  const int side = std::max(at(60), (inner - label_width - GetSystemMetrics(SM_CXVSCROLL) - at(6)) / 2);
  ListView_SetColumnWidth(pair_, 0, label_width);
  ListView_SetColumnWidth(pair_, 1, side);
  ListView_SetColumnWidth(pair_, 2, side);
}

// The launch shown in bold, the kept baseline on a tint.
LRESULT JournalForm::ListDraw(NMLVCUSTOMDRAW& draw) {
  // The list sends the stage for single rows only if this first one asks for it.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const size_t row = draw.nmcd.dwItemSpec;
  if (row >= controller_.RowCount()) return CDRF_DODEFAULT;
  LRESULT result = CDRF_DODEFAULT;
  if (controller_.IsBaseline(row)) {
    draw.clrTextBk = kBaselineTint;
    // CDRF_NEWFONT tells the list that the colours or the font were changed. Both conditions can
    // hold for one row, which is then bold and tinted.
    result = CDRF_NEWFONT;
  }
  if (controller_.IsShownLaunch(row) && bold_ != nullptr) {
    SelectObject(draw.nmcd.hdc, bold_);
    result = CDRF_NEWFONT;
  }
  return result;
}

// Differing rows on a tint, folded rows grey.
LRESULT JournalForm::PairDraw(NMLVCUSTOMDRAW& draw) {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  const std::vector<view::SideRow>& rows = controller_.PaneRows();
  // The row number is checked before it is used as an index.
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT || draw.nmcd.dwItemSpec >= rows.size()) return CDRF_DODEFAULT;
  const view::SideRow& row = rows[draw.nmcd.dwItemSpec];
  // The three marks are independent, and a row with none of them keeps the colours and font it
  // came with.
  if (row.differs) draw.clrTextBk = kDiffersTint;
  if (row.folded > 0) draw.clrText = GetSysColor(COLOR_GRAYTEXT);
  if (row.heading && bold_ != nullptr) SelectObject(draw.nmcd.hdc, bold_);
  return CDRF_NEWFONT;
}

// A folded row opens into the rows it stands for.
void JournalForm::UnfoldFocused() {
  // Goes by the focused row, the one the keyboard or a double click is on; -1 means there is none.
  const int row = ListView_GetNextItem(pair_, -1, LVNI_FOCUSED);
  const std::vector<view::SideRow>& rows = controller_.PaneRows();
  if (row >= 0 && static_cast<size_t>(row) < rows.size() && rows[static_cast<size_t>(row)].folded > 0) {
    // Unfold may change the very rows that the reference above looks at, so nothing reads them
    // afterwards.
    controller_.Unfold(static_cast<size_t>(row));
  }
}

LRESULT JournalForm::Notify(NMHDR& header) {
  const bool list = header.hwndFrom == list_;
  const bool pair = header.hwndFrom == pair_;
  // Notices from other controls are answered with 0.
  if (!list && !pair) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
      if ((info.item.mask & LVIF_TEXT) != 0 && info.item.pszText != nullptr && info.item.cchTextMax > 0) {
        const auto row = static_cast<size_t>(info.item.iItem);
        const auto column = static_cast<size_t>(info.item.iSubItem);
        cell_ = list ? Cell(row, column) : PairCell(row, column);
        // The text is copied into the list's own buffer, cut to cchTextMax - 1 characters and
        // ended with a null.
        lstrcpynW(info.item.pszText, cell_.c_str(), info.item.cchTextMax);
      }
      return 0;
    }
    case LVN_ODCACHEHINT: {
      // The rows about to be painted: their records are read before their cells are asked for.
      const auto& hint = reinterpret_cast<const NMLVCACHEHINT&>(header);
      if (list && hint.iFrom >= 0 && hint.iTo >= hint.iFrom) {
        // Both ends of the hint count: rows 10 to 19 become a start of 10 and a count of 10.
        controller_.Showing(static_cast<size_t>(hint.iFrom), static_cast<size_t>(hint.iTo - hint.iFrom + 1));
      }
      return 0;
    }
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED:
      // Clicking from one row to another brings a notice for the row left and one for the row
      // entered. The work waits for the posted message and so sees the finished selection once.
      if (list && !selecting_ && !selection_posted_) {
        // If the post fails, the flag stays down and the next notice tries again.
        selection_posted_ = PostMessageW(handle_, kSelectionChanged, 0, 0) != 0;
      }
      return 0;
    case NM_DBLCLK:
    case NM_RETURN:
      if (pair) UnfoldFocused();
      return 0;
    case NM_CUSTOMDRAW:
      return list ? ListDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header)) : PairDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
    default:
      return 0;
  }
}

LRESULT CALLBACK JournalForm::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<JournalForm*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // Set before CreateWindowExW returns, so messages sent during creation already find the
    // handle.
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<JournalForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no form and get the default
  // treatment.
  if (form == nullptr || form->handle_ != window) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // The last message the window gets. With the handle cleared, the destructor doesn't destroy it
    // again.
    form->handle_ = nullptr;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Nothing leaves through the system's dispatch: out of memory, what was asked is left undone.
  try {
    return form->Handle(message, wparam, lparam);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

LRESULT JournalForm::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      // pair_ is the last control that Create makes, so once it is set all the others exist.
      if (pair_ != nullptr) Layout();
      return 0;
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<NMHDR*>(lparam));
    case WM_COMMAND:
      if (LOWORD(wparam) == kFilterId && HIWORD(wparam) == EN_CHANGE) {
        controller_.SetFilter(Utf8Of(TextOf(filter_)));
        // The rows may be different ones now, so count, selection and status are read again after
        // each edit of the filter.
        ListChanged();
      } else if (LOWORD(wparam) == IDOK) {
        // Enter, which the dialog keys take before the list sees it: a fold opens.
        if (GetFocus() == pair_) UnfoldFocused();
      } else if (LOWORD(wparam) == IDCANCEL) {
        // Escape, as in a dialog box: the journal goes, the program stays.
        SendMessageW(handle_, WM_CLOSE, 0, 0);
      } else if (HIWORD(wparam) == BN_CLICKED) {
        // Command ignores ids other than those of its three buttons.
        Command(LOWORD(wparam));
      }
      return 0;
    case kSelectionChanged:
      SelectionChanged();
      return 0;
    case WM_TIMER:
      if (wparam == kStepTimer) controller_.Step();
      return 0;
    case WM_ACTIVATE:
      // The focus comes back where it was (after the Find box, another window), as in a dialog.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a control of this window is remembered, not a focus that lies elsewhere.
        if (focus != nullptr && IsChild(handle_, focus)) focus_ = focus;
      } else if (focus_ != nullptr && IsWindowVisible(focus_) && HIWORD(wparam) == 0) {
        // A remembered control that has since been hidden, such as a closed pane, is passed over
        // in favour of the filter. A nonzero high word means the window is minimized, and then no
        // focus is set.
        SetFocus(focus_);
      } else if (HIWORD(wparam) == 0) {
        SetFocus(filter_);
      }
      return 0;
    case WM_CLOSE:
      // The window is hidden, not destroyed, so filter, picks and placement are there for the next
      // Show. The timer that drives Step is stopped first.
      KillTimer(handle_, kStepTimer);
      ShowWindow(handle_, SW_HIDE);
      // Gives the activation to the owner explicitly, without leaving it to the system which
      // window comes next.
      SetActiveWindow(owner_);
      return 0;
    default:
      return DefWindowProcW(handle_, message, wparam, lparam);
  }
}

}  // namespace

// Returns the window hidden, or nullptr when the session offers no journal, has no source for it,
// a window can't be made or memory runs out. The caller sets the fonts before it calls Show.
std::unique_ptr<JournalWindow> MakeJournalWindow(HWND owner, ReportSession& session) {
  try {
    if (!SessionOffersJournal(session)) return nullptr;
    std::unique_ptr<view::JournalSource> source = SessionJournalSource(session);
    if (!source) return nullptr;
    auto form = std::make_unique<JournalForm>(owner, std::move(source));
    // On failure the form is destroyed on the way out, and with it the parts of the window already
    // made.
    if (!form->Create()) return nullptr;
    return form;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
