// The Windows report view in process, driven by the messages the system sends it: what it
// shows, how keys edit it, what it puts on the clipboard and what assistive technology reads.
// Needs a display (run by report_view_wine_test.sh).
#include "app/win32/report_view_win32.h"

#include <gtest/gtest.h>
#include <dlgs.h>
#include <oleacc.h>

#include <memory>
#include <string_view>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// What a byte that is no UTF-8 shows as here: its character in the system's single-byte code
// page, else U+FFFD.
std::wstring Stray(char byte) {
  CPINFO info{};
  wchar_t c = 0;
  if (GetACP() != CP_UTF8 && GetCPInfo(GetACP(), &info) && info.MaxCharSize == 1 &&
      MultiByteToWideChar(GetACP(), MB_ERR_INVALID_CHARS, &byte, 1, &c, 1) == 1) {
    return std::wstring(1, c);
  }
  return L"\xFFFD";
}

// A view in a window of its own, holding a report.
class View {
 public:
  explicit View(const std::string& report) {
    RegisterReportView(GetModuleHandleW(nullptr));
    window_ = CreateWindowExW(0, kReportViewClass, L"", WS_OVERLAPPED | WS_VSCROLL | WS_HSCROLL, 0, 0, 400, 300,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    auto bytes = std::make_shared<const std::string>(report);
    SetReportViewText(window_, bytes, *bytes);
  }
  ~View() { DestroyWindow(window_); }
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  HWND Window() const { return window_; }

  std::wstring Text() const {
    const LRESULT length = SendMessageW(window_, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(window_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
  }

 private:
  HWND window_ = nullptr;
};

// One message to the view, with Shift and Ctrl held or not.
struct Key {
  UINT message;
  WPARAM code;
  bool shift = false;
  bool control = false;
};

void Send(HWND window, const Key& key) {
  BYTE state[256] = {};
  if (key.shift) state[VK_SHIFT] = 0x80;
  if (key.control) state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  SendMessageW(window, key.message, key.code, 0);
  const BYTE none[256] = {};
  SetKeyboardState(const_cast<BYTE*>(none));
}

Key Down(WPARAM vk, bool shift = false, bool control = false) { return {WM_KEYDOWN, vk, shift, control}; }
Key Typed(wchar_t c) { return {WM_CHAR, c}; }

struct Case {
  const char* name;
  std::string report;
  std::vector<Key> keys;
  std::wstring shown;  // WM_GETTEXT afterwards
};

const Case kCases[] = {
    {"NUL, bytes that are not UTF-8 and a line separator as symbols", "a\0b\xff\r\nc\xe2\x80\xa8" "d"s, {},
     L"a\x2400" L"b" + Stray('\xff') + L"\r\nc\x2424" L"d"},
    {"typing at the start", "abc", {Typed(L'x')}, L"xabc"},
    {"Enter is text", "ab", {Down(VK_RIGHT), Typed(L'\r')}, L"a\r\nb"},
    {"Backspace takes one byte that is not UTF-8", "a\xff\xfe", {Down(VK_END), Typed(L'\b')}, L"a" + Stray('\xff')},
    {"Delete at a line end joins the lines", "ab\r\ncd", {Down(VK_END), Down(VK_DELETE)}, L"abcd"},
    {"Ctrl+A, then typing replaces everything", "ab\r\ncd", {Down('A', false, true), Typed(L'z')}, L"z"},
    {"Shift+Right selects a whole character", "\xc3\xa4" "b", {Down(VK_RIGHT, true), Typed(L'x')}, L"xb"},
    {"Escape, Tab and Ctrl letters type nothing", "ab", {Typed(L'\x1b'), Typed(L'\t'), Typed(L'\x01')}, L"ab"},
    {"a surrogate pair typed in two messages", "ab", {Typed(L'\xD83D'), Typed(L'\xDE00')}, L"\xD83D\xDE00" L"ab"},
    {"Down keeps the column", "abc\r\ndef", {Down(VK_RIGHT), Down(VK_RIGHT), Down(VK_DOWN), Typed(L'|')},
     L"abc\r\nde|f"},
};

TEST(ReportViewWin32, KeysEditTheTextAsShown) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    View view(c.report);
    ASSERT_NE(view.Window(), nullptr);
    for (const Key& key : c.keys) Send(view.Window(), key);
    EXPECT_EQ(view.Text(), c.shown);
  }
}

// Tab and the dialog keys stay the dialog's; characters, arrows and Enter are the view's, and
// entering it selects nothing (an edit control's DLGC_HASSETSEL would select everything).
TEST(ReportViewWin32, DialogCodes) {
  View view("ab");
  MSG enter{};
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  const LRESULT code = SendMessageW(view.Window(), WM_GETDLGCODE, 0, 0);
  EXPECT_EQ(code & (DLGC_WANTCHARS | DLGC_WANTARROWS), DLGC_WANTCHARS | DLGC_WANTARROWS);
  EXPECT_EQ(code & (DLGC_HASSETSEL | DLGC_WANTTAB | DLGC_WANTALLKEYS), 0);
  EXPECT_NE(SendMessageW(view.Window(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE, 0);
}

std::string Clipboard(UINT format) {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  HANDLE data = GetClipboardData(format);
  const char* locked = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  if (locked != nullptr) {
    out.assign(locked, GlobalSize(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return out;
}

// Ctrl+C puts the text as shown (CF_UNICODETEXT) and the report's bytes (CF_TEXT, a NUL as
// '?') on the clipboard, lines joined by CR LF; the unicode text round-trips WM_GETTEXT.
TEST(ReportViewWin32, CopyGivesTheTextShownAndTheBytes) {
  View view(std::string("one\r\nt\0o \xff\r\nthree", 17));
  Send(view.Window(), Down('A', false, true));
  Send(view.Window(), Down('C', false, true));
  const std::string wide = Clipboard(CF_UNICODETEXT);
  const std::wstring text = view.Text();
  ASSERT_GE(wide.size(), (text.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), text.size()), text);
  EXPECT_EQ(text, L"one\r\nt\x2400o " + Stray('\xff') + L"\r\nthree");
  const std::string narrow = Clipboard(CF_TEXT);
  EXPECT_EQ(narrow.substr(0, narrow.find('\0')), "one\r\nt?o \xff\r\nthree");
}

// Ctrl+Shift+C puts the launch command on the clipboard byte for byte once the view has one;
// without one it is the plain copy of the selection.
TEST(ReportViewWin32, CopyAsCommandOnlyWhenGiven) {
  View view("report");
  Send(view.Window(), Down('A', false, true));
  Send(view.Window(), Down('C', true, true));
  EXPECT_EQ(Clipboard(CF_TEXT).substr(0, 6), "report");
  const std::string command = "cd /d \"C:\\dir 2\" && \"tarvel.exe\" a\\\"b \xe9";
  int made = 0;
  SetReportViewCommand(view.Window(), [&] {
    ++made;
    return command;
  });
  EXPECT_EQ(made, 0);  // made when asked for, not before
  Send(view.Window(), Down('C', true, true));
  const std::string narrow = Clipboard(CF_TEXT);
  EXPECT_EQ(narrow.substr(0, narrow.find('\0')), command);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(view.Text(), L"report");
}

// The selection as Ctrl+C copies it, as text.
std::wstring Selected(HWND window) {
  Send(window, Down('C', false, true));
  const std::string wide = Clipboard(CF_UNICODETEXT);
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size() / sizeof(wchar_t)).c_str();
}

// Ctrl+F opens the system's find box; its Find Next selects the match in the text as shown
// (a stray byte as it shows, ASCII letters in either case), F3 goes on round the end, Shift+F3
// back, and Escape closes the box. Ctrl+S's writing, given a name, stores the report's bytes.
TEST(ReportViewWin32, FindAndSave) {
  View view("one\r\nt\x01wo TWO\r\n\xff three\r\ntwo");
  EXPECT_EQ(ReportViewFindDialog(view.Window()), nullptr);
  Send(view.Window(), Down('F', false, true));
  HWND find = ReportViewFindDialog(view.Window());
  ASSERT_NE(find, nullptr);
  auto find_next = [&](const wchar_t* what) {
    SetDlgItemTextW(find, edt1, what);
    SendMessageW(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(find, IDOK)));
  };
  // Wine's box hands its text over through the ANSI code page, so a control picture typed there
  // arrives as '?' (Windows hands UTF-16 over): the pictures are the unit tables' to show.
  find_next(L"WO t");
  EXPECT_EQ(Selected(view.Window()), L"wo T");
  find_next(L"two");
  EXPECT_EQ(Selected(view.Window()), L"TWO");
  Send(view.Window(), Down(VK_F3));
  EXPECT_EQ(Selected(view.Window()), L"two");
  Send(view.Window(), Down(VK_F3));
  EXPECT_EQ(Selected(view.Window()), L"TWO");  // round past the end; "t\x2401wo" is no "two"
  Send(view.Window(), Down(VK_F3, true));
  EXPECT_EQ(Selected(view.Window()), L"two");
  find_next((Stray('\xff') + L" th").c_str());
  EXPECT_EQ(Selected(view.Window()), Stray('\xff') + L" th");
  Send(view.Window(), Down(VK_ESCAPE));
  EXPECT_EQ(ReportViewFindDialog(view.Window()), nullptr);
  EXPECT_FALSE(IsWindow(find));

  // Typed into the view, saved: the file holds the report as it came, not the edit.
  Send(view.Window(), Typed(L'x'));
  wchar_t folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring path = std::wstring(folder) + L"tarvel saved \x0418.txt";
  ASSERT_TRUE(SaveReportViewTo(view.Window(), path));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char bytes[64] = {};
  DWORD got = 0;
  ReadFile(file, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(file);
  DeleteFileW(path.c_str());
  EXPECT_EQ(std::string(bytes, got), "one\r\nt\x01wo TWO\r\n\xff three\r\ntwo");
}

// A screen reader's object for the view: a text field named Report whose value is the text.
TEST(ReportViewWin32, AccessibleNameAndValue) {
  CoInitialize(nullptr);
  View view("a\0b\r\nc"s);
  IAccessible* accessible = nullptr;
  ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(view.Window(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&accessible))));
  ASSERT_NE(accessible, nullptr);
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  BSTR value = nullptr;
  VARIANT role;
  ASSERT_TRUE(SUCCEEDED(accessible->get_accName(self, &name)));
  ASSERT_TRUE(SUCCEEDED(accessible->get_accValue(self, &value)));
  ASSERT_TRUE(SUCCEEDED(accessible->get_accRole(self, &role)));
  EXPECT_EQ(std::wstring(name, SysStringLen(name)), L"Report");
  EXPECT_EQ(std::wstring(value, SysStringLen(value)), L"a\x2400" L"b\r\nc");
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  SysFreeString(name);
  SysFreeString(value);
  accessible->Release();
}

}  // namespace
