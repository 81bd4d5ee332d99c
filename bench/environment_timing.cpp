// Times preparing Qt's environment when a launcher passes tens of thousands of QT_* variables,
// against removing the same variables one unsetenv at a time, in the same run.
// Usage: environment_timing [RUNS]   (one table row per size; medians of RUNS, the quadratic
// peer once, and only up to 40 000 variables)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/qt_environment.h"

extern char** environ;

namespace {

// An environment of count QT_* variables and a few others, installed afresh for each run.
struct Environment {
  explicit Environment(int count) {
    for (int i = 0; i < count; ++i) entries.push_back("QT_V" + std::to_string(i) + "=1");
    entries.insert(entries.begin() + count / 2, "HOME=/home/user");
    entries.push_back("PATH=/usr/bin:/bin");
  }
  void Install() {
    clearenv();
    pointers.clear();
    for (std::string& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    environ = pointers.data();
  }
  std::vector<std::string> entries;
  std::vector<char*> pointers;
};

template <typename F>
double MedianMilliseconds(Environment& environment, int runs, F work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    environment.Install();
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The way it was done before: collect the names, then unsetenv each.
void RemoveOneByOne() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.starts_with("QT_")) names.push_back(text.substr(0, text.find('=')));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("| QT_* variables | one pass | unsetenv one by one | one pass is faster by |\n|---|---|---|---|\n");
  for (int count : {10000, 40000, 100000}) {
    Environment environment(count);
    const double ours = MedianMilliseconds(environment, runs, [] { PrepareQtEnvironment("offscreen"); });
    if (count > 40000) {
      std::printf("| %d | %.2f ms | (not run) | |\n", count, ours);
      continue;
    }
    const double peer = MedianMilliseconds(environment, 1, RemoveOneByOne);
    std::printf("| %d | %.2f ms | %.0f ms | %.0fx |\n", count, ours, peer, peer / ours);
  }
  clearenv();
  return 0;
}
