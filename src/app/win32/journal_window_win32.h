// The journal in plain Win32: a window of its own beside the main form, owned by it, listing the
// launches recorded in the output folder (newest first) with a filter above them, and below
// them the Changes of this launch against the one picked or two launches side by side. What it
// lists and compares comes from the journal's controller; the window lays out, paints and
// turns clicks and keys into the controller's calls.
#pragma once

#include <memory>

#include <windows.h>

class ReportSession;

/// The journal window's class name, for CreateWindowExW and for finding it from outside.
inline constexpr wchar_t kJournalWindowClass[] = L"TJournalForm";

/// The journal window and what it shows; made hidden, shown by Show.
class JournalWindow {
 public:
  virtual ~JournalWindow() = default;
  /// Shows the window in front of its owner with the focus in the filter, listing the folder
  /// as it is now.
  virtual void Show() = 0;
  /// The window, for the message loop (its dialog keys) and for the owner's DPI and fonts.
  virtual HWND Handle() const = 0;
  /// The find box of the Changes pane while it is open (Ctrl+F there); the message loop hands
  /// it its dialog keys.
  virtual HWND FindDialog() const = 0;
  /// The owner's fonts at its DPI: the dialog font for the controls, the report's for the
  /// comparison. Neither is owned.
  virtual void SetFonts(HFONT gui, HFONT report, int dpi) = 0;
};

/// A journal window over session's output folder and launch, owned by owner; nullptr when the
/// session keeps no records or no window can be made.
std::unique_ptr<JournalWindow> MakeJournalWindow(HWND owner, ReportSession& session);
