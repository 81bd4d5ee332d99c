// The main window in plain Win32: the report view and the Exit button, laid out and connected;
// the report itself comes from the session it shows. The same form as the Qt one, built from
// the system's own controls.
#pragma once

#include <cstddef>
#include <optional>
#include <memory>
#include <string>

#include <windows.h>

#include "app/report_session.h"
#include "view/window_menu.h"
#include "app/win32/journal_window_win32.h"
#include "view/window_policy.h"

class TMainForm : public ReportShell {
 public:
  explicit TMainForm(ReportSession& session) : session_(session) {}
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;
  ~TMainForm();

  /// Creates the window and its controls, hidden, and learns the frame around it. False
  /// when no window can be created (no display): nothing has run then.
  bool Create(HINSTANCE instance);

  /// The first showing: placed by the form's rule (the stored size raised to the least size, cut
  /// to the work area, centred on the primary screen), then shown as the launcher asked (maximised, minimised without activation, or normally). StartTimer's
  /// single tick after that starts the session's run.
  void Show(int show_command);

  /// The message loop: runs until the window is closed or the run asks the program to end.
  /// The form's keys go by its rules; the others through the system's dialog handling (Tab).
  void RunMessageLoop();

  HWND Handle() const { return handle_; }

  /// Opens the journal of the launches recorded in the output folder (Ctrl+J, the view's menu),
  /// or brings it forward; does nothing where no records are kept.
  void ShowJournal();

  void Post(std::function<void()> task) override;
  void ShowReport(ReportBytes report) override;
  void SetBusy(bool on) override;
  void End() override;
  void ShowStatus(const std::string& line) override;
  TWindowBounds OuterBounds() const override;

  HWND Panel1 = nullptr;
  HWND B_Exit = nullptr;
  HWND StatusLine = nullptr;  // made at the first status, beside Exit
  HWND LogMemo = nullptr;
  UINT_PTR StartTimer = 0;
  // Only while an insight key is on: the menu bar, the note beside Exit while the view shows
  // edits, and with Changes the glance at them above the report with its button.
  HMENU MenuBar = nullptr;
  HWND EditedNote = nullptr;
  HWND ChangesGlance = nullptr;
  HWND GoToChangesButton = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Layout();
  void ShowStatusFitted();
  void B_ExitClick();
  // The metrics and fonts for the window's DPI (at creation, and when the window moves to a
  // monitor of another DPI), and the frame and least size that follow from them.
  void ApplyDpi(int dpi);
  void MeasureFrame();
  void MakeInsightParts(HINSTANCE instance);
  void Command(view::WindowCommand command);
  void EnableMenuItems(HMENU menu);
  void ShowGlance();
  void GoToChanges();
  void PlaceEditedNote();

  ReportSession& session_;
  HWND handle_ = nullptr;
  HWND post_target_ = nullptr;  // set once at creation: Post reads it from the run's thread
  HWND focus_ = nullptr;        // the control that had the focus when the window was last left
  HFONT memo_font_ = nullptr;
  HFONT gui_font_ = nullptr;    // the system's dialog font at the window's DPI
  TFormMetrics metrics_ = FormMetricsAt(96);
  int metrics_dpi_ = 96;  // the DPI metrics_ are for
  std::string status_text_;   // the latest status
  std::string status_shown_;  // what the status line shows, whole: it is fitted to its room
  bool status_paced_ = false;  // the status line changed a moment ago
  bool busy_ = false;
  bool journal_offered_ = false;
  std::unique_ptr<JournalWindow> journal_;  // made when first opened
  TFrameMargins frame_;
  TFormSize least_outer_;
  int glance_height_ = 0;               // of the glance while shown
  std::optional<size_t> changes_line_;  // the Changes section's title in the view
};
