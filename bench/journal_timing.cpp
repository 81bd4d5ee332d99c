// Times opening the journal over a folder of launch records, in process on the offscreen
// platform: from the window's Open to the first paint of its list (the session's own source,
// one folder listing and the records on screen read), with the records in the page cache.
// The peers, timed on the same folder in the same run: the folder listing alone, and reading
// and parsing every record whole (what a journal that opened each record would cost).
// Then a filter for a text no record holds: the whole search, and its longest turn of the event
// loop (what the window's answers wait for meanwhile).
// Prints "records journal_ms listing_ms read_all_ms filter_ms longest_turn_ms" per run.
// Usage: journal_timing RECORDS [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "app/journal_source.h"
#include "app/journal_window.h"
#include "app/report_session.h"
#include "config/settings_place.h"
#include "platform/directory_list.h"
#include "platform/file_io.h"
#include "text/launch_record.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A launch as a desktop session hands it over: some 40 variables, a dozen context lines.
std::string RecordText(int i) {
  text::LaunchRecord record;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "20261215_%02d%02d%02d_%03d", 6 + i / 3600000 % 10, i / 60000 % 60, i / 1000 % 60, i % 1000);
  record.stamp = stamp;
  record.written_utc = INT64_C(1797315303'000'000'000) + int64_t{i} * 1'000'000;
  record.origin = text::LaunchOrigin{.parent_program = i % 3 == 0 ? "/usr/sbin/cron" : "/usr/bin/bash",
                                     .terminal = i % 3 == 0 ? "" : "/dev/pts/1"};
  record.command_line = "/usr/local/bin/cc -c -O2 src/file" + std::to_string(i) + ".c -o obj/file" + std::to_string(i) + ".o";
  record.params = {"/usr/local/bin/cc", "-c", "-O2", "src/file" + std::to_string(i) + ".c", "-o",
                   "obj/file" + std::to_string(i) + ".o"};
  for (int v = 0; v < 40; ++v) record.environment.push_back("VARIABLE_" + std::to_string(v) + "=/usr/share/some/value/" + std::to_string(v));
  record.context = {"Directory: /home/me/build", "Umask: 0022", "Parent: pid 100, /usr/bin/make, command line make -j8",
                    "Session: session 90, process group 100, terminal /dev/pts/1", "Handle 0: terminal /dev/pts/1",
                    "Handle 1: pipe", "Handle 2: pipe", "Limit NOFILE: soft 1024, hard 4096",
                    "Limit STACK: soft 8388608, hard unlimited", "Nice: 0", "Host: desk", "System: Linux 6.1.0 x86_64"};
  record.stdin_summary = text::SummarizeStdIn("");
  return text::WriteLaunchRecord(record);
}

class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
  bool painted = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: journal_timing RECORDS [RUNS]\n");
    return 2;
  }
  const int records = std::atoi(argv[1]);
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const std::string folder = dir.path().toStdString() + "/";
  platform::WriteWholeFile(folder + "Tarvel.ini", "[SaveToFile]\nRecord=1\n");
  size_t bytes = 0;
  for (int i = 0; i < records; ++i) {
    const std::string text = RecordText(i);
    bytes += text.size();
    char name[64];
    std::snprintf(name, sizeof name, "%s_RUN.json", text.substr(text.find("\"stamp\":\"") + 9, 19).c_str());
    platform::WriteWholeFile(folder + name, text);
  }
  std::fprintf(stderr, "%d records, %zu bytes\n", records, bytes);
  ReportSession session(Launch{"tarvel", {folder + "tarvel"}, "", {}}, nullptr, PlaceBeside(folder));
  for (int run = 0; run < runs; ++run) {
    double journal_ms = 0, filter_ms = 0, longest_ms = 0;
    {
      TJournalWindow window(SessionJournalSource(session), QFont("Monospace"));
      window.resize(980, 640);
      FirstPaint paint;
      window.findChild<QTableView*>("JournalList")->viewport()->installEventFilter(&paint);
      const auto start = Clock::now();
      window.Open();
      while (!paint.painted) QApplication::processEvents();
      journal_ms = MsSince(start);
      window.findChild<QTableView*>("JournalList")->viewport()->removeEventFilter(&paint);
      const auto filter_start = Clock::now();
      window.findChild<QLineEdit*>("JournalFilter")->setText("no record holds this");
      longest_ms = MsSince(filter_start);
      while (window.Controller().Model().Filtering()) {
        const auto turn = Clock::now();
        QApplication::processEvents();
        longest_ms = std::max(longest_ms, MsSince(turn));
      }
      filter_ms = MsSince(filter_start);
    }
    auto start = Clock::now();
    const size_t listed = platform::FileNamesEndingWith(folder, "_RUN.json").size();
    const double listing_ms = MsSince(start);
    start = Clock::now();
    size_t parsed = 0;
    for (const std::string& name : platform::FileNamesEndingWith(folder, "_RUN.json")) {
      std::string text;
      if (platform::ReadWholeFile(folder + name, text, size_t{8} << 20) == platform::FileRead::kRead && text::ReadLaunchRecord(text)) {
        ++parsed;
      }
    }
    const double read_all_ms = MsSince(start);
    if (listed != static_cast<size_t>(records) || parsed != listed) std::fprintf(stderr, "listed %zu, parsed %zu\n", listed, parsed);
    std::printf("%d %.2f %.2f %.2f %.1f %.2f\n", records, journal_ms, listing_ms, read_all_ms, filter_ms, longest_ms);
  }
  return 0;
}
