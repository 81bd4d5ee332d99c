#include "report/input_progress.h"

#include <algorithm>
#include <string>

void InputProgress::Start() {
  if (screen_) Show();
}

void InputProgress::Received(std::string_view bytes) {
  if (!screen_) return;
  lines_ += static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  bytes_ += bytes.size();
  Show();
}

void InputProgress::End() {
  if (screen_) screen_->ShowProgress(std::string());
}

void InputProgress::Show() {
  auto count = [](uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  screen_->ShowProgress("Reading standard input: " + count(lines_, "line", "lines") + ", " +
                        count(bytes_, "byte", "bytes") + " so far");
}
