#include "app/win32/main_form_win32.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "app/journal_source.h"
#include "app/win32/report_view_win32.h"
#include "platform/console_interrupt.h"
#include "tarvel_version.h"
#include "view/status_line.h"
#include "view/window_policy.h"

namespace {

constexpr wchar_t kFormClass[] = L"TMainForm";
constexpr wchar_t kPanelClass[] = L"TPanel";

// Not in the headers of every target Windows has.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

constexpr int kExitId = 100;  // not IDOK or IDCANCEL: the dialog handling sends those itself
constexpr int kMemoId = 101;
constexpr int kEditedNoteId = 102;
constexpr int kGlanceId = 103;
constexpr int kGoToChangesId = 104;
constexpr int kMenuFirstId = 200;  // a menu bar entry: this plus its view::WindowCommand
constexpr UINT_PTR kStartTimerId = 1;
constexpr UINT_PTR kStatusTimerId = 2;
constexpr UINT_PTR kStatusPaceId = 3;
constexpr UINT kStartTimerInterval = form::kStartDelayMs;
// A task posted by Post: lParam owns a std::function<void()>.
constexpr UINT kPostedTask = WM_APP + 1;

// The form's keys as its rules know them; only key presses count.
TFormKey FormKeyOf(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return TFormKey::Other;
  switch (message.wParam) {
    case VK_RETURN:
      return TFormKey::Enter;
    case VK_SPACE:
      return TFormKey::Space;
    case 'X':
      return TFormKey::X;
    case 'C':
      return TFormKey::C;
    case 'F':
      return TFormKey::F;
    case 'S':
      return TFormKey::S;
    case VK_F3:
      return TFormKey::F3;
    case VK_ESCAPE:
      return TFormKey::Escape;
    case 'R':
      return TFormKey::R;
    case 'G':
      return TFormKey::G;
    case 'J':
      return TFormKey::J;
    default:
      return TFormKey::Other;
  }
}

// Ctrl+J alone: the journal, wherever the focus is in the form.
bool IsJournalKey(const MSG& message) {
  return message.message == WM_KEYDOWN && message.wParam == 'J' && GetKeyState(VK_CONTROL) < 0 &&
         GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
}

TKeyModifiers HeldModifiers() {
  return {.Control = GetKeyState(VK_CONTROL) < 0, .Shift = GetKeyState(VK_SHIFT) < 0, .Alt = GetKeyState(VK_MENU) < 0};
}

// The DPI of the monitor the window is on (Windows 10 1607 on), else the system's.
int WindowDpi(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto get_dpi =
      reinterpret_cast<GetDpi>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = get_dpi != nullptr && window != nullptr ? get_dpi(window) : 0;
  if (dpi > 0) return static_cast<int>(dpi);
  HDC screen = GetDC(nullptr);
  const int system = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return system > 0 ? system : 96;
}

// The system's DPI, in which the stock fonts are made.
int SystemDpi() { return WindowDpi(nullptr); }

HCURSOR Cursor(bool busy) { return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(busy ? IDC_WAIT : IDC_ARROW)); }

// The bottom bar: face colour with a raised edge; the button's notices go on to the form.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      return SendMessageW(GetParent(window), message, wparam, lparam);
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT bounds;
      GetClientRect(window, &bounds);
      DrawEdge(dc, &bounds, BDR_RAISEDINNER, BF_RECT);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// The window's own words and UTF-8 paths (the status line's among them), not report bytes:
// read as UTF-8, as the Qt window reads them.
std::wstring WideOf(std::string_view utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int n = utf8.empty() ? 0
                             : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                                   static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

}  // namespace

TMainForm::~TMainForm() {
  session_.Detach();
  if (handle_ != nullptr) DestroyWindow(handle_);
  if (memo_font_ != nullptr) DeleteObject(memo_font_);
  if (gui_font_ != nullptr) DeleteObject(gui_font_);
}

bool TMainForm::Create(HINSTANCE instance) {
  WNDCLASSEXW form {};
  form.cbSize = sizeof form;
  form.lpfnWndProc = WindowProc;
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  form.lpszClassName = kFormClass;
  WNDCLASSEXW panel {};
  panel.cbSize = sizeof panel;
  panel.lpfnWndProc = PanelProc;
  panel.hInstance = instance;
  panel.hCursor = form.hCursor;
  panel.hbrBackground = form.hbrBackground;
  panel.lpszClassName = kPanelClass;
  if (RegisterClassExW(&form) == 0 || RegisterClassExW(&panel) == 0) return false;

  // WS_EX_CONTROLPARENT: Tab and the mnemonics reach the button inside the panel.
  const TWindowBounds& defaults = kDefaultWindowBounds;
  handle_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, L"Tarvel", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            defaults.Left, defaults.Top, defaults.Width, defaults.Height, nullptr, nullptr,
                            instance, this);
  if (handle_ == nullptr) return false;
  post_target_ = handle_;

  // Created first, so first in the tab order: the panel, then the memo. Placed by ApplyDpi.
  Panel1 = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0,
                           0, handle_, nullptr, instance, nullptr);
  B_Exit = CreateWindowExW(0, L"BUTTON", L"E&xit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                           Panel1, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExitId)), instance, nullptr);
  // The report view of our own: lines wrap at its width, edits stay in it.
  LogMemo = RegisterReportView(instance)
                ? CreateWindowExW(WS_EX_CLIENTEDGE, kReportViewClass, L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, handle_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMemoId)), instance, nullptr)
                : nullptr;
  if (Panel1 == nullptr || B_Exit == nullptr || LogMemo == nullptr) return false;
  // Copy as command: the line is made when it is asked for.
  SetReportViewCommand(LogMemo, [this] { return session_.LaunchCommand(); });
  if (session_.Settings().Insight.Any()) MakeInsightParts(instance);
  // Where records are kept, the view's menu and Ctrl+J open the journal; elsewhere nothing changes.
  journal_offered_ = SessionOffersJournal(session_);
  if (journal_offered_) SetReportViewJournal(LogMemo, [this] { ShowJournal(); });
  focus_ = B_Exit;
  ApplyDpi(WindowDpi(handle_));
  // The default size at this DPI, for a window whose size no settings file gives.
  const TWindowBounds scaled = metrics_.DefaultBounds;
  SetWindowPos(handle_, nullptr, scaled.Left, scaled.Top, scaled.Width, scaled.Height, SWP_NOZORDER | SWP_NOACTIVATE);
  MeasureFrame();
  SetWindowTextA(handle_, kCaption);
  return true;
}

void TMainForm::MakeInsightParts(HINSTANCE instance) {
  MenuBar = CreateMenu();
  for (const view::WindowMenu& menu : view::InsightMenuBar()) {
    HMENU popup = CreatePopupMenu();
    if (MenuBar == nullptr || popup == nullptr) break;
    for (const view::WindowMenuItem& item : menu.items) {
      if (item.separated) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      const std::wstring label = WideOf(item.label) + L"\t" + WideOf(item.keys);
      AppendMenuW(popup, MF_STRING, kMenuFirstId + static_cast<UINT_PTR>(item.command), label.c_str());
    }
    AppendMenuW(MenuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), WideOf(menu.title).c_str());
  }
  if (MenuBar != nullptr) SetMenu(handle_, MenuBar);

  // At the bar's right end, over the status line's far end while shown; placed by Layout.
  EditedNote = CreateWindowExW(0, L"STATIC", WideOf(view::kEditedNote).c_str(),
                               WS_CHILD | SS_NOPREFIX | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE, 0, 0, 0, 0, Panel1,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditedNoteId)), instance, nullptr);
  // The files name the stamp; a failure says why in the system's words.
  SetReportViewSaving(LogMemo, WideOf(session_.SaveName()));

  if (!session_.Settings().Insight.ReportChanges) return;
  ChangesGlance = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0, 0, 0, 0, handle_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGlanceId)), instance, nullptr);
  GoToChangesButton = CreateWindowExW(0, L"BUTTON", WideOf(view::kGoToChangesLabel).c_str(),
                                      WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, handle_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGoToChangesId)), instance, nullptr);
}

void TMainForm::Command(view::WindowCommand command) {
  switch (command) {
    case view::WindowCommand::kSaveAs:
      return ReportViewCommand(LogMemo, view::MenuCommand::kSaveAs);
    case view::WindowCommand::kCopyCommand:
      return ReportViewCommand(LogMemo, view::MenuCommand::kCopyCommand);
    case view::WindowCommand::kExit:
      return B_ExitClick();
    case view::WindowCommand::kCopy:
      return ReportViewCommand(LogMemo, view::MenuCommand::kCopy);
    case view::WindowCommand::kSelectAll:
      return ReportViewCommand(LogMemo, view::MenuCommand::kSelectAll);
    case view::WindowCommand::kFind:
      return ReportViewCommand(LogMemo, view::MenuCommand::kFind);
    case view::WindowCommand::kBackToReport:
      return ReportViewBackToReport(LogMemo);
    case view::WindowCommand::kJournal:
      return ShowJournal();
    case view::WindowCommand::kGoToChanges:
      return GoToChanges();
  }
}

void TMainForm::EnableMenuItems(HMENU menu) {
  auto enable = [menu](view::WindowCommand command, bool on) {
    EnableMenuItem(menu, kMenuFirstId + static_cast<UINT>(command), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  enable(view::WindowCommand::kCopy, ReportViewHasSelection(LogMemo));
  enable(view::WindowCommand::kBackToReport, ReportViewShowsEdits(LogMemo));
  enable(view::WindowCommand::kGoToChanges, changes_line_.has_value());
  enable(view::WindowCommand::kJournal, journal_offered_);
}

void TMainForm::ShowGlance() {
  const std::optional<view::ChangesGlance> glance = ReportViewGlance(LogMemo);
  changes_line_ = glance ? std::optional<size_t>(glance->line) : std::nullopt;
  glance_height_ = 0;
  if (glance) {
    std::string text;
    for (const std::string& line : glance->lines) text += (text.empty() ? "" : "\r\n") + line;
    SetWindowTextW(ChangesGlance, WideOf(text).c_str());
    TEXTMETRICW metrics{};
    HDC dc = GetDC(ChangesGlance);
    HGDIOBJ old = dc != nullptr && gui_font_ != nullptr ? SelectObject(dc, gui_font_) : nullptr;
    const int row = dc != nullptr && GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : 13;
    if (old != nullptr) SelectObject(dc, old);
    if (dc != nullptr) ReleaseDC(ChangesGlance, dc);
    glance_height_ = std::max(metrics_.ExitHeight, static_cast<int>(glance->lines.size()) * row) + 6;
  }
  ShowWindow(ChangesGlance, glance ? SW_SHOWNA : SW_HIDE);
  ShowWindow(GoToChangesButton, glance ? SW_SHOWNA : SW_HIDE);
  Layout();
}

void TMainForm::GoToChanges() {
  if (!changes_line_) return;
  ReportViewShowLineAtTop(LogMemo, *changes_line_);
  SetFocus(LogMemo);
}

// The note and the status line share the bar's end: fitted together.
void TMainForm::PlaceEditedNote() { ShowStatusFitted(); }

void TMainForm::ApplyDpi(int dpi) {
  metrics_ = FormMetricsAt(dpi);
  metrics_dpi_ = dpi;
  // The stock dialog font is made at the system's DPI; this one at the window's.
  LOGFONTW gui {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  gui.lfHeight = MulDiv(gui.lfHeight, dpi, SystemDpi());
  HFONT gui_font = CreateFontIndirectW(&gui);
  HFONT memo_font = CreateFontW(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                                L"Courier New");
  HFONT shown_gui = gui_font != nullptr ? gui_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(shown_gui), FALSE);
  SendMessageW(B_Exit, WM_SETFONT, reinterpret_cast<WPARAM>(shown_gui), TRUE);
  if (StatusLine != nullptr) SendMessageW(StatusLine, WM_SETFONT, reinterpret_cast<WPARAM>(shown_gui), TRUE);
  for (HWND part : {EditedNote, ChangesGlance, GoToChangesButton}) {
    if (part != nullptr) SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(shown_gui), TRUE);
  }
  SendMessageW(LogMemo, WM_SETFONT, reinterpret_cast<WPARAM>(memo_font != nullptr ? memo_font : shown_gui), TRUE);
  if (journal_) journal_->SetFonts(shown_gui, memo_font != nullptr ? memo_font : shown_gui, dpi);
  // The old fonts go once nothing shows them.
  if (gui_font_ != nullptr) DeleteObject(gui_font_);
  if (memo_font_ != nullptr) DeleteObject(memo_font_);
  gui_font_ = gui_font;
  memo_font_ = memo_font;
  MoveWindow(B_Exit, metrics_.ExitLeft, metrics_.ExitTop, metrics_.ExitWidth, metrics_.ExitHeight, TRUE);
  if (StatusLine != nullptr) {
    MoveWindow(StatusLine, metrics_.StatusLeft, metrics_.ExitTop, 1 << 14, metrics_.ExitHeight, TRUE);
  }
  // The glance's rows at the new font (ShowGlance lays the form out).
  if (ChangesGlance != nullptr && glance_height_ > 0) return ShowGlance();
  Layout();
}

// The frame as the system draws it around this window; from then on the window never gets
// smaller than the least size with it (WM_GETMINMAXINFO).
void TMainForm::MeasureFrame() {
  RECT outer {};
  RECT client {};
  POINT origin {};
  GetWindowRect(handle_, &outer);
  GetClientRect(handle_, &client);
  ClientToScreen(handle_, &origin);
  frame_ = {origin.x - outer.left, origin.y - outer.top, outer.right - (origin.x + client.right),
            outer.bottom - (origin.y + client.bottom)};
  least_outer_ = LeastOuterSize(metrics_.LeastClient, frame_);
}

void TMainForm::Show(int show_command) {
  // The primary screen and its work area (the screen less its task bars).
  RECT monitor {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT work = monitor;
  MONITORINFO info {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) {
    monitor = info.rcMonitor;
    work = info.rcWork;
  }
  auto bounds = [](const RECT& r) { return TWindowBounds{r.left, r.top, r.right - r.left, r.bottom - r.top}; };
  // The stored size in pixels, as stored; what no file gives at this DPI.
  const TWindowBounds placed = PlaceWindow(session_.RequestedBounds(metrics_.DefaultBounds), metrics_.LeastClient,
                                           frame_, bounds(monitor), bounds(work));
  SetWindowPos(handle_, nullptr, placed.Left, placed.Top, placed.Width, placed.Height, SWP_NOZORDER | SWP_NOACTIVATE);
  switch (show_command) {
    case SW_SHOWMAXIMIZED:
    case SW_SHOWMINNOACTIVE:
      break;
    default:
      show_command = SW_SHOWNORMAL;
  }
  ShowWindow(handle_, show_command);
  // The focus on Exit shows from the first paint, not only once a key has been pressed.
  SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  UpdateWindow(handle_);
  StartTimer = SetTimer(handle_, kStartTimerId, kStartTimerInterval, nullptr);
}

void TMainForm::RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The view's find box is a window of its own; the form's keys hold there too.
    HWND find = LogMemo != nullptr ? ReportViewFindDialog(LogMemo) : nullptr;
    const bool in_find = find != nullptr && (message.hwnd == find || IsChild(find, message.hwnd));
    if (journal_offered_ && IsJournalKey(message) && handle_ != nullptr &&
        (message.hwnd == handle_ || IsChild(handle_, message.hwnd) || in_find)) {
      ShowJournal();
      continue;
    }
    if (handle_ != nullptr && (message.hwnd == handle_ || IsChild(handle_, message.hwnd) || in_find)) {
      if (MenuBar != nullptr && message.message == WM_KEYDOWN) {
        if (const auto command = view::InsightKeyCommand(FormKeyOf(message), HeldModifiers())) {
          Command(*command);
          continue;
        }
      }
      switch (FormKeyAction(FormKeyOf(message), HeldModifiers(), GetFocus() == B_Exit, true, find != nullptr)) {
        case TFormAction::Exit:
          B_ExitClick();
          continue;
        case TFormAction::CopyCommand:
          // The view copies it; from elsewhere the key is handed to the view.
          if (message.hwnd == LogMemo) break;
          SendMessageW(LogMemo, message.message, message.wParam, message.lParam);
          continue;
        case TFormAction::ViewKey:
        case TFormAction::CloseFind:
          // Find, Save as and Escape with the find box open: the view's, wherever the focus is.
          SendMessageW(LogMemo, message.message, message.wParam, message.lParam);
          continue;
        case TFormAction::Swallow:
          // Escape: not even the view sees it, which would pass it on as a close.
          continue;
        case TFormAction::None:
          break;
      }
      // Nor Escape's release and character.
      if ((message.message == WM_KEYUP || message.message == WM_CHAR) && message.wParam == VK_ESCAPE) continue;
    }
    if (in_find && IsDialogMessageW(find, &message)) continue;
    if (journal_ && journal_->Handle() != nullptr) {
      HWND journal_find = journal_->FindDialog();
      if (journal_find != nullptr && IsDialogMessageW(journal_find, &message)) continue;
      if (IsDialogMessageW(journal_->Handle(), &message)) continue;
    }
    if (handle_ != nullptr && IsDialogMessageW(handle_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TWindowBounds TMainForm::OuterBounds() const {
  RECT outer {};
  GetWindowRect(handle_, &outer);
  // A minimised window's rectangle is its icon's; the system keeps the bounds it had before,
  // in work-area coordinates.
  WINDOWPLACEMENT placement {};
  placement.length = sizeof placement;
  if (IsIconic(handle_) && GetWindowPlacement(handle_, &placement)) {
    outer = placement.rcNormalPosition;
    RECT work_area {};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0)) OffsetRect(&outer, work_area.left, work_area.top);
  }
  return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

void TMainForm::ShowJournal() {
  if (!journal_offered_ || handle_ == nullptr) return;
  // Out of memory the journal stays as it was; the report and the run go on.
  try {
    if (!journal_) {
      journal_ = MakeJournalWindow(handle_, session_);
      if (!journal_) return;
      HFONT gui = gui_font_ != nullptr ? gui_font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
      journal_->SetFonts(gui, memo_font_ != nullptr ? memo_font_ : gui, metrics_dpi_);
    }
    journal_->Show();
  } catch (const std::bad_alloc&) {
  }
}

void TMainForm::B_ExitClick() { SendMessageW(handle_, WM_CLOSE, 0, 0); }

void TMainForm::Post(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // A window already destroyed takes no message: the task is dropped here.
  if (PostMessageW(post_target_, kPostedTask, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

void TMainForm::ShowReport(ReportBytes report) {
  SetReportViewText(LogMemo, std::move(report.keeper), report.bytes, std::move(report.value_breaks));
  if (ChangesGlance != nullptr) ShowGlance();
}

void TMainForm::ShowStatus(const std::string& line) {
  if (StatusLine == nullptr) {
    // Wider than any window: the line is fitted to the room beside Exit, the panel's edge
    // cuts only what cannot be made to fit.
    StatusLine = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_NOPREFIX | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE,
                                 metrics_.StatusLeft, metrics_.ExitTop, 1 << 14, metrics_.ExitHeight, Panel1, nullptr,
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE)), nullptr);
    if (StatusLine == nullptr) return;
    HFONT font = gui_font_ != nullptr ? gui_font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(StatusLine, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  status_text_ = line;
  if (status_text_.empty()) {
    KillTimer(handle_, kStatusPaceId);
    status_paced_ = false;
    status_shown_.clear();
    SetWindowTextW(StatusLine, L"");
    ShowWindow(StatusLine, SW_HIDE);
    // The note takes back its whole words.
    PlaceEditedNote();
    return;
  }
  if (status_paced_) return;
  status_shown_ = status_text_;
  ShowStatusFitted();
  status_paced_ = SetTimer(handle_, kStatusPaceId, form::kStatusPaceMs, nullptr) != 0;
  if (!IsWindowVisible(StatusLine)) SetTimer(handle_, kStatusTimerId, form::kStatusDelayMs, nullptr);
}

// Fitted to the room beside Exit (the client's width less a margin as wide as Exit's own), as
// the line's font draws it. While the view shows edits the note at the bar's end takes its room
// first, as much of it as leaves the line its state.
void TMainForm::ShowStatusFitted() {
  const bool line_shown = StatusLine != nullptr && !status_shown_.empty();
  // Its own style, not IsWindowVisible: the note is placed before the window shows.
  const bool note_shown = EditedNote != nullptr && (GetWindowLongW(EditedNote, GWL_STYLE) & WS_VISIBLE) != 0;
  if (!line_shown && !note_shown) return;
  RECT client {};
  GetClientRect(handle_, &client);
  const int room = client.right - client.left - metrics_.StatusLeft - metrics_.ExitLeft;
  HWND measured = line_shown ? StatusLine : EditedNote;
  HDC dc = GetDC(measured);
  HGDIOBJ old_font = nullptr;
  if (dc != nullptr) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(measured, WM_GETFONT, 0, 0));
    if (font != nullptr) old_font = SelectObject(dc, font);
  }
  const view::TextWidth measure = [dc](std::string_view utf8) {
    const std::wstring wide = WideOf(utf8);
    SIZE size {};
    if (dc == nullptr || !GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size)) return 0;
    return static_cast<int>(size.cx);
  };
  std::string fitted;
  std::string_view note;
  if (note_shown) {
    view::LineBesideNote beside = view::FitBesideNote(line_shown ? status_shown_ : std::string(), room, measure);
    fitted = std::move(beside.line);
    note = beside.note;
  } else {
    fitted = view::FitStatusLine(status_shown_, room, measure);
  }
  const int note_width = note.empty() ? 0 : measure(note) + 4;
  if (dc != nullptr) {
    if (old_font != nullptr) SelectObject(dc, old_font);
    ReleaseDC(measured, dc);
  }
  if (line_shown) SetWindowTextW(StatusLine, WideOf(fitted).c_str());
  if (!note_shown) return;
  const std::wstring words = WideOf(note);
  wchar_t shown[64] = L"";
  GetWindowTextW(EditedNote, shown, 64);
  if (words != shown) SetWindowTextW(EditedNote, words.c_str());
  const int left = std::max(metrics_.StatusLeft, static_cast<int>(client.right) - metrics_.ExitLeft - note_width);
  SetWindowPos(EditedNote, HWND_TOP, left, metrics_.ExitTop, note_width, metrics_.ExitHeight, SWP_NOACTIVATE);
}

void TMainForm::SetBusy(bool on) {
  busy_ = on;
  // WM_SETCURSOR keeps it so while the pointer moves over the window.
  POINT pointer;
  if (!GetCursorPos(&pointer)) return;
  HWND under = WindowFromPoint(pointer);
  if (under != nullptr && (under == handle_ || IsChild(handle_, under))) SetCursor(Cursor(on));
}

// Ends the message loop; the window is never closed, so nothing is stored.
void TMainForm::End() { PostQuitMessage(0); }

void TMainForm::Layout() {
  RECT client;
  GetClientRect(handle_, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const int panel_height = metrics_.PanelHeight;
  const int memo_height = height > panel_height ? height - panel_height : 0;
  MoveWindow(Panel1, 0, memo_height, width, panel_height, TRUE);
  // The glance at Changes, when shown, takes the view's top.
  const int glance = std::min(glance_height_, memo_height);
  if (ChangesGlance != nullptr) {
    const int button = metrics_.ExitWidth + 30;
    MoveWindow(GoToChangesButton, std::max(0, width - button - 4), 3, button, metrics_.ExitHeight, TRUE);
    MoveWindow(ChangesGlance, 0, 0, std::max(0, width - button - 8), glance, TRUE);
  }
  MoveWindow(LogMemo, 0, glance, width, memo_height - glance, TRUE);
  ShowStatusFitted();
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TMainForm*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr || form->handle_ != window) return DefWindowProcW(window, message, wparam, lparam);
  return form->HandleMessage(message, wparam, lparam);
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (Panel1 != nullptr) Layout();
      return 0;
    case WM_TIMER:
      if (wparam == kStartTimerId && StartTimer != 0) {
        KillTimer(handle_, StartTimer);
        StartTimer = 0;
        session_.Start(*this);
      } else if (wparam == kStatusTimerId) {
        KillTimer(handle_, kStatusTimerId);
        if (StatusLine != nullptr && GetWindowTextLengthW(StatusLine) > 0) ShowWindow(StatusLine, SW_SHOWNA);
      } else if (wparam == kStatusPaceId) {
        KillTimer(handle_, kStatusPaceId);
        status_paced_ = false;
        if (StatusLine != nullptr && status_text_ != status_shown_) {
          status_shown_ = status_text_;
          ShowStatusFitted();
          status_paced_ = SetTimer(handle_, kStatusPaceId, form::kStatusPaceMs, nullptr) != 0;
        }
      }
      return 0;
    case kPostedTask: {
      std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
      try {
        (*task)();
      } catch (...) {
        // The view keeps what it had; the run goes on with its files.
      }
      return 0;
    }
    case WM_SETCURSOR:
      if (busy_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(Cursor(true));
        return TRUE;
      }
      return DefWindowProcW(handle_, message, wparam, lparam);
    case WM_COMMAND:
      if (LOWORD(wparam) == kExitId && HIWORD(wparam) == BN_CLICKED) B_ExitClick();
      if (LOWORD(wparam) == kMemoId && HIWORD(wparam) == kReportViewEditsNotice && EditedNote != nullptr) {
        ShowWindow(EditedNote, ReportViewShowsEdits(LogMemo) ? SW_SHOWNA : SW_HIDE);
        // Placed once shown; the status line gets back the room the note took, or gives it.
        ShowStatusFitted();
      }
      if (LOWORD(wparam) == kGoToChangesId && HIWORD(wparam) == BN_CLICKED) GoToChanges();
      if (LOWORD(wparam) == kGlanceId && HIWORD(wparam) == STN_CLICKED) GoToChanges();
      // A menu bar entry (the notice code 0 of a menu).
      if (MenuBar != nullptr && HIWORD(wparam) == 0 && lparam == 0 && LOWORD(wparam) >= kMenuFirstId &&
          LOWORD(wparam) <= kMenuFirstId + static_cast<int>(view::WindowCommand::kGoToChanges)) {
        Command(static_cast<view::WindowCommand>(LOWORD(wparam) - kMenuFirstId));
      }
      return 0;
    case WM_INITMENUPOPUP:
      if (MenuBar != nullptr) EnableMenuItems(reinterpret_cast<HMENU>(wparam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // The glance stands out as a tip does.
      if (ChangesGlance != nullptr && reinterpret_cast<HWND>(lparam) == ChangesGlance) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        SetBkColor(dc, GetSysColor(COLOR_INFOBK));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
      }
      return DefWindowProcW(handle_, message, wparam, lparam);
    case WM_GETMINMAXINFO:
      if (least_outer_.Width > 0) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = POINT{least_outer_.Width, least_outer_.Height};
      }
      return 0;
    case WM_DPICHANGED: {
      // Another monitor's DPI: the metrics and fonts follow, the window takes the size the
      // system suggests for it there.
      ApplyDpi(HIWORD(wparam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      MeasureFrame();
      return 0;
    }
    case WM_ENDSESSION:
      // Logging off ends the program without WM_CLOSE: the placement is stored as a close stores it.
      // A program handed on is told by the system too and ended on its own time, not with this one.
      if (wparam != 0) {
        platform::LetProgramGo();
        session_.Closing(*this);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus)) focus_ = focus;
      } else if (focus_ != nullptr && HIWORD(wparam) == 0) {
        SetFocus(focus_);
      }
      return 0;
    case WM_CLOSE:
      session_.Closing(*this);
      DestroyWindow(handle_);
      return 0;
    case WM_DESTROY:
      session_.Detach();
      handle_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(handle_, message, wparam, lparam);
  }
}
