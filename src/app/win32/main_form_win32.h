// The main window in plain Win32: the report view, the Exit button, and the start of the
// report run. The same form as the Qt one, built from the system's own controls.
#pragma once

#include <string>
#include <windows.h>

#include "config/window_pos.h"

class TMainForm {
 public:
  TMainForm() = default;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;
  ~TMainForm();

  /// Creates the window and its controls, hidden, and runs FormCreate. False when no window
  /// can be created (no display): nothing has run then.
  bool Create(HINSTANCE instance);

  /// The first showing: centred on the primary screen, keeping its size, then shown as the
  /// launcher asked (maximised, minimised without activation, or normally).
  void Show(int show_command);

  /// The message loop: runs until the window is closed or the run asks the program to end.
  /// Keys go through the system's dialog handling (Tab, Alt+X, Enter and Space on the button).
  void Run();

  HWND Handle() const { return handle_; }
  /// The window's outer bounds, frame included, as the settings file stores them.
  TWindowBounds OuterBounds() const;

  HWND Panel1 = nullptr;
  HWND B_Exit = nullptr;
  HWND LogMemo = nullptr;
  UINT_PTR StartTimer = 0;

  void FormCreate();
  void StartTimerTimer();
  void B_ExitClick();
  void DoTheWork();
  void FormClose();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Layout();

  std::string FOutputPrefix;
  HWND handle_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window was last left
  HFONT memo_font_ = nullptr;
};
