// view_probe WHAT OUT: reads Tarvel's report view from outside, as assistive technology and
// other programs do, and writes what it read to the file OUT (UTF-16 read as such is written
// in UTF-8). WHAT is one of:
//   text       the view's WM_GETTEXT
//   status     the status line's WM_GETTEXT (beside Exit), when it is shown; with a third
//              argument "fits", instead "fits" or "cut": whether its text ends inside the panel
//   unicode    the clipboard's CF_UNICODETEXT
//   ansi       the clipboard's CF_TEXT, its bytes as they are
//   focus      the window class of the control that has the keyboard focus
//   codepage   the system's ANSI code page, as a number
//   msaa       the view's accessible name, a line break, and its accessible value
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
    HWND status = panel != nullptr ? FindWindowExW(panel, nullptr, L"Static", nullptr) : nullptr;
    if (status == nullptr || !IsWindowVisible(status)) return 1;
    wchar_t text[4096] = {};
    const LRESULT got = SendMessageW(status, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    out = Utf8(text, static_cast<size_t>(got));
    if (argc > 3 && std::string(argv[3]) == "fits") {
      // Whether the text, drawn in the line's font, ends inside the panel.
      HDC dc = GetDC(status);
      if (dc == nullptr) return 1;
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
      SIZE size{};
      const BOOL measured = GetTextExtentPoint32W(dc, text, static_cast<int>(got), &size);
      SelectObject(dc, old);
      ReleaseDC(status, dc);
      RECT placed{}, room{};
      GetWindowRect(status, &placed);
      MapWindowPoints(HWND_DESKTOP, panel, reinterpret_cast<POINT*>(&placed), 2);
      GetClientRect(panel, &room);
      out = measured && placed.left + size.cx <= room.right ? "fits" : "cut";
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
