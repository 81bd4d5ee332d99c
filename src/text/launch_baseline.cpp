/*
 * Turns a setting's text into a choice of launch record, and words the description of a record.
 * Nothing here touches files or the clock: ChooseBaseline only builds a file name, and
 * DescribeBaseline gets both times from its caller and passes them to TimeApart.
 */
#include "text/launch_baseline.h"

namespace text {
namespace {

constexpr int64_t kNsPerSecond = 1000000000;

bool SameWithoutCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string Counted(uint64_t n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); }

}  // namespace

BaselineChoice ChooseBaseline(std::string_view value, std::string_view record_suffix) {
  BaselineChoice choice;
  if (value.empty()) return choice;
  if (SameWithoutCase(value, "first")) {
    choice.kind = BaselineChoice::Kind::kOldest;
    return choice;
  }
  BaselineChoice& named = choice;
  named.kind = BaselineChoice::Kind::kNamed;
  // The length 4 is given because the literal holds a NUL, where a string_view would otherwise
  // stop. A refused value still returns kNamed, with an empty name, so it does not turn into a
  // request for the newest record.
  if (value.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos ||
      value.find("..") != std::string_view::npos) {
    return named;
  }
  named.name = std::string(value);
  // With the suffix _RUN.json, both x and x_RUN.json give x_RUN.json; the suffix must match in
  // case.
  if (!value.ends_with(record_suffix)) named.name += record_suffix;
  return named;
}

std::string TimeApart(int64_t then_ns, int64_t now_ns) {
  const bool later = then_ns > now_ns;
  // Apart in whole seconds, without overflow for any two times.
  const uint64_t apart = later ? static_cast<uint64_t>(then_ns) - static_cast<uint64_t>(now_ns)
                               : static_cast<uint64_t>(now_ns) - static_cast<uint64_t>(then_ns);
  // The divisions drop the remainder, so 119 s gives 1 min and 172799 s gives 1 day; equal times
  // give 0 s earlier.
  const uint64_t seconds = apart / kNsPerSecond;
  std::string text;
  if (seconds < 60) {
    text = std::to_string(seconds) + " s";
  } else if (seconds < 3600) {
    text = std::to_string(seconds / 60) + " min";
  } else if (seconds < 86400) {
    text = std::to_string(seconds / 3600) + " h";
  } else {
    text = Counted(seconds / 86400, " day", " days");
  }
  return text + (later ? " later" : " earlier");
}

std::string DescribeBaseline(const std::string& name, const LaunchRecord& earlier, std::optional<int64_t> written,
                             std::optional<int64_t> now) {
  std::string text = name;
  if (written && now) text += ", " + TimeApart(*written, *now);
  if (earlier.origin) {
    const std::string& program = earlier.origin->parent_program;
    // Either separator ends the folder part, so /usr/bin/bash gives bash; a name without one is
    // used whole.
    const size_t base = program.find_last_of("/\\");
    text += ", from ";
    text += program.empty() ? "an unknown program" : base == std::string::npos ? program : program.substr(base + 1);
    text += earlier.origin->terminal.empty() ? ", no terminal" : " on " + earlier.origin->terminal;
  }
  return text;
}

}  // namespace text
