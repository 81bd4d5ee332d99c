// The report view of the Win32 window: a control of our own over the shared view model, so
// that a report of any size shows at once and any bytes show as the Linux view shows them.
#pragma once

#include <functional>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "view/changes_glance.h"
#include "view/report_controller.h"

/// The view's window class, for CreateWindowExW once RegisterReportView has succeeded. It
/// takes WM_SETFONT, answers WM_GETTEXT with the text as shown, and keeps its edits to itself.
inline constexpr wchar_t kReportViewClass[] = L"TarvelReportView";

/// Registers the view's window class for instance; true when it is registered (also when it
/// already was).
bool RegisterReportView(HINSTANCE instance);

/// Shows report in view, replacing everything and dropping every edit. keeper keeps the bytes
/// alive for as long as the view shows them; nothing is copied. The LFs at value_breaks are
/// inside values: they show as symbols and start no row. On the view's thread only.
void SetReportViewText(HWND view, std::shared_ptr<const void> keeper, std::string_view report,
                       std::vector<size_t> value_breaks = {});

/// Gives the view's menu "Copy as command" (and Ctrl+Shift+C), which puts command() on the
/// clipboard as it is (CF_TEXT, the ANSI code page's bytes) and as text; command runs when the
/// entry is used. Without one there is no such entry.
void SetReportViewCommand(HWND view, std::function<std::string()> command);

/// Gives the view's menu "Journal..." (after a separator, with Ctrl+J shown), which runs open;
/// without one there is no such entry.
void SetReportViewJournal(HWND view, std::function<void()> open);

/// The view's find dialog (the system's FindText box, opened by Ctrl+F), while it is open; the
/// message loop hands it its messages.
HWND ReportViewFindDialog(HWND view);

/// Writes the report's original bytes (not the edits, not the text as shown) to path, whole or
/// not at all; a failure is said in a message box. What Save as does once it has a name.
bool SaveReportViewTo(HWND view, const std::wstring& path);

/// Save as from now on: the dialog starts at start (a folder and a name; empty: the dialog's
/// own choice), and a failure's message gives the system's reason after the name.
void SetReportViewSaving(HWND view, const std::wstring& start);

/// The notice the view sends its parent (WM_COMMAND with the view's id, lParam the view) when
/// the text shown becomes other than the report, or the report again.
inline constexpr WORD kReportViewEditsNotice = 0x7E01;

/// For the window's menu bar: the view's menu actions, whether a selection is made and the
/// text shown differs from the report, the report back in place of the edits, the Changes
/// section at a glance (see view::ReportController::Glance) and a line at the top.
void ReportViewCommand(HWND view, view::MenuCommand command);
bool ReportViewHasSelection(HWND view);
bool ReportViewShowsEdits(HWND view);
void ReportViewBackToReport(HWND view);
std::optional<view::ChangesGlance> ReportViewGlance(HWND view);
void ReportViewShowLineAtTop(HWND view, size_t line);
