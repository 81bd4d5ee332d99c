// How far standard input has come, for the window while it is read.
#pragma once

#include <cstdint>
#include <string_view>

#include "report/report_outputs.h"

/// Tells screen how far standard input has come, piece by piece (the window keeps its own
/// pace); nothing of it goes into the report. Does nothing when off.
class InputProgress {
 public:
  InputProgress(ReportScreen& screen, bool on) : screen_(on ? &screen : nullptr) {}

  bool On() const { return screen_ != nullptr; }
  void Start();
  /// Lines are counted by the LFs received, as the line rules end them.
  void Received(std::string_view bytes);
  void End();

 private:
  void Show();

  ReportScreen* screen_;
  uint64_t lines_ = 0;
  uint64_t bytes_ = 0;
};
