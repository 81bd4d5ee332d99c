// Times a find through the report view in process on the offscreen platform, with a report of
// 80-byte lines held in memory and the text looked for nowhere in it: the whole search, and the
// longest single turn of the event loop while it goes on (what the window's answers wait for).
// The peer, timed on the same bytes in the same run, is one std::string::find pass for the same
// text, which copies nothing and folds no case.
// Prints "total_ms longest_turn_ms turns peer_ms" per run. Usage: find_timing MIB [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: find_timing MIB [RUNS]\n");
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
    view.SetReport(report, *report);
    while (!view.Indexed()) QApplication::processEvents();
    // As the find field does when a person types: no 'Q' follows "lazy dog" anywhere.
    auto start = Clock::now();
    emit view.FindField()->textEdited("Lazy DogQ");
    double longest = MsSince(start);
    int turns = 1;
    while (view.Finding()) {
      const auto turn = Clock::now();
      QApplication::processEvents();
      longest = std::max(longest, MsSince(turn));
      ++turns;
    }
    const double total = MsSince(start);

    start = Clock::now();
    volatile size_t at = report->find("lazy dogQ");
    const double peer = MsSince(start);
    (void)at;
    std::printf("%.1f %.1f %d %.1f\n", total, longest, turns, peer);
  }
  return 0;
}
