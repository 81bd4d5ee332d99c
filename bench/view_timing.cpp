// Times the report view alone, in process on the offscreen platform, with a report of 80-byte
// lines held in memory: from SetReport to the first screen painted, to the end scrolled to and
// painted, and select all with copy. The peer, timed on the same bytes in the same run, is one
// memchr pass counting the lines, the least any view that finds the lines must do.
// Prints "first_ms end_ms copy_ms peer_ms" per run. Usage: view_timing MIB [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>

#include "app/report_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::shared_ptr<std::string> Report(size_t bytes) {
  const std::string line =
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor\n";
  auto report = std::make_shared<std::string>();
  report->reserve(bytes);
  while (report->size() + line.size() <= bytes) report->append(line);
  return report;
}

size_t CountLines(const std::string& bytes) {
  size_t lines = 0;
  for (const char *p = bytes.data(), *end = p + bytes.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p) {
    ++lines;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: view_timing MIB [RUNS]\n");
    return 2;
  }
  const size_t bytes = std::strtoull(argv[1], nullptr, 10) << 20;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  auto report = Report(bytes);
  for (int run = 0; run < runs; ++run) {
    ReportView view;
    view.resize(462, 402);
    view.show();
    view.setFocus();
    auto start = Clock::now();
    view.SetReport(report, *report);
    view.viewport()->grab();
    const double first = MsSince(start);

    start = Clock::now();
    QKeyEvent end_key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&view, &end_key);
    view.viewport()->grab();
    const double end = MsSince(start);

    start = Clock::now();
    view.SelectAll();
    view.Copy();
    const double copy = MsSince(start);

    start = Clock::now();
    volatile size_t lines = CountLines(*report);
    const double peer = MsSince(start);
    (void)lines;
    std::printf("%.1f %.1f %.1f %.1f\n", first, end, copy, peer);
  }
  return 0;
}
