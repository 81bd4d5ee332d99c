// view_probe WHAT OUT: reads Tarvel's report view from outside, as assistive technology and
// other programs do, and writes what it read to the file OUT (UTF-16 read as such is written
// in UTF-8). WHAT is one of:
//   text       the view's WM_GETTEXT
//   status     the status line's WM_GETTEXT (beside Exit), when it is shown; with a third
//              argument "fits", instead "fits" or "cut": whether its text ends inside the panel,
//              and left of the note about edits while that shows words
//   unicode    the clipboard's CF_UNICODETEXT
//   ansi       the clipboard's CF_TEXT, its bytes as they are
//   focus      the window class of the control that has the keyboard focus
//   codepage   the system's ANSI code page, as a number
//   msaa       the view's accessible name, a line break, and its accessible value
//   menu       the window's menu bar, a line a menu: "&File: &Save As...<TAB>Ctrl+S | - | ..."
//              (empty where the system keeps a menu's items from other programs, as Wine does);
//              exit code 1 when the window has none
//   glance     the glance at Changes above the view, when it is shown
//   edited     the note beside Exit that the view shows edits, when it is shown
//   message    the text of the message box titled "Save As"
//   journal    the journal window's list of launches (its WM_GETTEXT: headings, then a row a
//              line, columns apart by tabs), when the journal is shown
//   changes    the journal's Changes pane (the view below its list), when it is shown
//   pair       the journal's two launches side by side (a list as above), when they are shown
// Exit code 0 when it was read, 1 when there was nothing to read.
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>
#include <oleacc.h>

namespace {

// The form's controls of the launch insight, by their ids (main_form_win32.cpp).
constexpr int kEditedNoteId = 102;
constexpr int kGlanceId = 103;

std::string Utf8(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  return out;
}

HWND View() {
  HWND form = FindWindowW(L"TMainForm", nullptr);
  return form != nullptr ? FindWindowExW(form, nullptr, L"TarvelReportView", nullptr) : nullptr;
}

// The journal's child of class name, the nth of them (from 0), when it is shown.
HWND JournalChild(const wchar_t* name, int nth) {
  HWND journal = FindWindowW(L"TJournalForm", nullptr);
  if (journal == nullptr || !IsWindowVisible(journal)) return nullptr;
  HWND child = nullptr;
  for (int i = 0; i <= nth; ++i) {
    child = FindWindowExW(journal, child, name, nullptr);
    if (child == nullptr) return nullptr;
  }
  return IsWindowVisible(child) ? child : nullptr;
}

bool TextOf(HWND window, std::string& out) {
  if (window == nullptr) return false;
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  out = Utf8(text.data(), static_cast<size_t>(got));
  return true;
}

bool Clipboard(UINT format, std::string& out) {
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  HANDLE data = GetClipboardData(format);
  const void* locked = data != nullptr ? GlobalLock(data) : nullptr;
  if (locked == nullptr) {
    CloseClipboard();
    return false;
  }
  const size_t size = GlobalSize(data);
  if (format == CF_UNICODETEXT) {
    const auto* text = static_cast<const wchar_t*>(locked);
    out = Utf8(text, wcsnlen(text, size / sizeof(wchar_t)));
  } else {
    const auto* text = static_cast<const char*>(locked);
    out.assign(text, strnlen(text, size));
  }
  GlobalUnlock(data);
  CloseClipboard();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string what = argv[1];
  std::string out;
  if (what == "text") {
    HWND view = View();
    if (view == nullptr) return 1;
    const LRESULT length = SendMessageW(view, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(view, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    out = Utf8(text.data(), static_cast<size_t>(got));
  } else if (what == "status") {
    HWND form = FindWindowW(L"TMainForm", nullptr);
    HWND panel = form != nullptr ? FindWindowExW(form, nullptr, L"TPanel", nullptr) : nullptr;
    // The status line: the panel's label that is not the note about edits.
    HWND status = panel != nullptr ? FindWindowExW(panel, nullptr, L"Static", nullptr) : nullptr;
    while (status != nullptr && GetDlgCtrlID(status) == kEditedNoteId) status = FindWindowExW(panel, status, L"Static", nullptr);
    if (status == nullptr || !IsWindowVisible(status)) return 1;
    wchar_t text[4096] = {};
    const LRESULT got = SendMessageW(status, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    out = Utf8(text, static_cast<size_t>(got));
    if (argc > 3 && std::string(argv[3]) == "fits") {
      // Whether the text, drawn in the line's font, ends inside the panel.
      HDC dc = GetDC(status);
      if (dc == nullptr) return 1;
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
      // The line's font is the form's own handle, which Wine does not lend another process: the
      // stock font the form makes it from, the same at the tests' DPI.
      if (old == nullptr) old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SIZE size{};
      const BOOL measured = GetTextExtentPoint32W(dc, text, static_cast<int>(got), &size);
      SelectObject(dc, old);
      ReleaseDC(status, dc);
      RECT placed{}, room{};
      GetWindowRect(status, &placed);
      MapWindowPoints(HWND_DESKTOP, panel, reinterpret_cast<POINT*>(&placed), 2);
      GetClientRect(panel, &room);
      LONG right = room.right;
      HWND note = GetDlgItem(panel, kEditedNoteId);
      if (note != nullptr && IsWindowVisible(note) && GetWindowTextLengthW(note) > 0) {
        RECT beside{};
        GetWindowRect(note, &beside);
        MapWindowPoints(HWND_DESKTOP, panel, reinterpret_cast<POINT*>(&beside), 2);
        right = beside.left;
      }
      out = measured && placed.left + size.cx <= right
                ? "fits"
                : "cut: ends at " + std::to_string(placed.left + size.cx) + ", room to " + std::to_string(right);
    }
  } else if (what == "unicode" || what == "ansi") {
    if (!Clipboard(what == "unicode" ? CF_UNICODETEXT : CF_TEXT, out)) return 1;
  } else if (what == "focus") {
    HWND form = FindWindowW(L"TMainForm", nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (form == nullptr || !GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info) || info.hwndFocus == nullptr)
      return 1;
    wchar_t name[256] = {};
    GetClassNameW(info.hwndFocus, name, 256);
    out = Utf8(name, wcslen(name));
  } else if (what == "menu") {
    HWND form = FindWindowW(L"TMainForm", nullptr);
    HMENU bar = form != nullptr ? GetMenu(form) : nullptr;
    if (bar == nullptr) return 1;
    auto label = [](HMENU menu, int at) {
      wchar_t text[512] = {};
      const int n = GetMenuStringW(menu, static_cast<UINT>(at), text, 512, MF_BYPOSITION);
      return Utf8(text, static_cast<size_t>(n > 0 ? n : 0));
    };
    for (int at = 0; at < GetMenuItemCount(bar); ++at) {
      out += label(bar, at) + ":";
      HMENU popup = GetSubMenu(bar, at);
      for (int item = 0; popup != nullptr && item < GetMenuItemCount(popup); ++item) {
        const bool separator = (GetMenuState(popup, static_cast<UINT>(item), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        out += (item == 0 ? " " : " | ") + (separator ? std::string("-") : label(popup, item));
      }
      out += "\n";
    }
  } else if (what == "glance" || what == "edited") {
    HWND form = FindWindowW(L"TMainForm", nullptr);
    HWND panel = form != nullptr ? FindWindowExW(form, nullptr, L"TPanel", nullptr) : nullptr;
    HWND shown = what == "glance" ? (form != nullptr ? GetDlgItem(form, kGlanceId) : nullptr)
                                  : (panel != nullptr ? GetDlgItem(panel, kEditedNoteId) : nullptr);
    if (shown == nullptr || !IsWindowVisible(shown)) return 1;
    wchar_t text[4096] = {};
    const LRESULT got = SendMessageW(shown, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    out = Utf8(text, static_cast<size_t>(got));
  } else if (what == "message") {
    HWND box = FindWindowW(L"#32770", L"Save As");
    if (box == nullptr) return 1;
    for (HWND at = FindWindowExW(box, nullptr, L"Static", nullptr); at != nullptr; at = FindWindowExW(box, at, L"Static", nullptr)) {
      // A box whose thread is busy answers nothing rather than holding the probe.
      wchar_t text[4096] = {};
      DWORD_PTR got = 0;
      if (SendMessageTimeoutW(at, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &got) != 0 &&
          got > 0) {
        out += Utf8(text, static_cast<size_t>(got));
      }
    }
    if (out.empty()) return 1;
  } else if (what == "journal" || what == "changes" || what == "pair") {
    HWND shown = what == "journal"   ? JournalChild(L"SysListView32", 0)
                 : what == "pair"    ? JournalChild(L"SysListView32", 1)
                                     : JournalChild(L"TarvelReportView", 0);
    if (!TextOf(shown, out)) return 1;
  } else if (what == "codepage") {
    out = std::to_string(GetACP());
  } else if (what == "msaa") {
    HWND view = View();
    IAccessible* accessible = nullptr;
    CoInitialize(nullptr);
    if (view == nullptr || FAILED(AccessibleObjectFromWindow(view, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                             reinterpret_cast<void**>(&accessible)))) {
      return 1;
    }
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    BSTR value = nullptr;
    const bool read = SUCCEEDED(accessible->get_accName(self, &name)) && SUCCEEDED(accessible->get_accValue(self, &value));
    if (read) out = Utf8(name, SysStringLen(name)) + "\n" + Utf8(value, SysStringLen(value));
    SysFreeString(name);
    SysFreeString(value);
    accessible->Release();
    if (!read) return 1;
  } else {
    return 2;
  }
  FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) return 1;
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
  return 0;
}
