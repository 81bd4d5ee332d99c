#include "view/status_line.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "text/utf8_sequence.h"
#include "view/window_menu.h"

namespace view {
namespace {

constexpr std::string_view kHandedOn = "Handed on to ";
constexpr std::string_view kPid = " (pid ";
constexpr std::string_view kDash = " \u2014 ";
constexpr std::string_view kEllipsis = "\u2026";
// The words of the platform's refusal of a hand-on, and the same without the path.
constexpr std::string_view kRefused = "cannot hand on to ";
constexpr std::string_view kRefusedBriefly = "cannot hand on";
// A path kept in a richer form keeps at least this many characters; fewer tell too little,
// and the next, leaner form keeps more of it. The leanest form with a path keeps a few, or
// none at all is said.
constexpr size_t kLeastKept = 10;
constexpr size_t kFewestKept = 4;

// One way of saying the line: the words before and after the path, and the fewest of the
// path's characters worth keeping in it; without_path, the words alone.
struct Form {
  std::string before;
  std::string after;
  size_t least_kept = 0;
  bool without_path = false;
};

struct Parts {
  std::string_view path;
  std::vector<Form> forms;  // richest first
};

std::optional<Parts> HandOnParts(std::string_view line) {
  if (!line.starts_with(kHandedOn)) return std::nullopt;
  const size_t dash = line.rfind(kDash);
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view head = line.substr(0, dash);
  const std::string state(line.substr(dash + kDash.size()));
  const size_t pid_at = head.rfind(kPid);
  if (!head.ends_with(')') || pid_at == std::string_view::npos || pid_at < kHandedOn.size()) return std::nullopt;
  const std::string pid_words(head.substr(pid_at));
  std::string brief = state;
  for (const std::string_view words : {std::string_view("ended with "), std::string_view("ended by ")}) {
    if (brief.starts_with(words)) brief.erase(0, words.size());
  }
  const std::string dash_state = std::string(kDash) + state;
  Parts parts{.path = head.substr(kHandedOn.size(), pid_at - kHandedOn.size()), .forms = {}};
  parts.forms = {{std::string(kHandedOn), pid_words + dash_state, kLeastKept},
                 {"", pid_words + dash_state, kLeastKept},
                 {"", dash_state, kLeastKept},
                 {"", std::string(kDash) + brief, kFewestKept},
                 {"", brief, 0, true}};
  return parts;
}

std::optional<Parts> RefusalParts(std::string_view line) {
  if (!line.starts_with(kRefused)) return std::nullopt;
  const size_t why = line.rfind(": ");
  if (why == std::string_view::npos || why < kRefused.size()) return std::nullopt;
  const std::string reason(line.substr(why));
  return Parts{.path = line.substr(kRefused.size(), why - kRefused.size()),
               .forms = {{std::string(kRefused), reason, kLeastKept},
                         {std::string(kRefusedBriefly), reason, 0, true}}};
}

// path with only kept of its characters, half from each end (the end's half the larger: it
// holds the file's name) around an ellipsis; the whole path when kept covers it.
std::string Shortened(std::string_view path, const std::vector<size_t>& starts, size_t kept) {
  const size_t count = starts.size() - 1;
  if (kept >= count) return std::string(path);
  const size_t head = kept / 2;
  const size_t tail = kept - head;
  std::string out(path.substr(0, starts[head]));
  out += kEllipsis;
  out += path.substr(starts[count - tail]);
  return out;
}

}  // namespace

std::string HandOnStatus(std::string_view path, long long pid, std::string_view state) {
  std::string line(kHandedOn);
  line += path;
  line += kPid;
  line += std::to_string(pid);
  line += ')';
  line += kDash;
  line += state;
  return line;
}

std::string HandOnEnded(int signal, int exit_code) {
  return signal != 0 ? "ended by signal " + std::to_string(signal) : "ended with exit code " + std::to_string(exit_code);
}

std::string FitStatusLine(std::string_view line, int width, const TextWidth& measure) {
  if (measure(line) <= width) return std::string(line);
  std::optional<Parts> parts = HandOnParts(line);
  if (!parts) parts = RefusalParts(line);
  if (!parts) return std::string(line);

  std::vector<size_t> starts;
  for (size_t at = 0; at < parts->path.size(); at = text::NextCharacter(parts->path, at)) starts.push_back(at);
  starts.push_back(parts->path.size());
  const size_t count = starts.size() - 1;

  std::string leanest;
  for (const Form& form : parts->forms) {
    if (form.without_path) {
      leanest = form.before + form.after;
      if (measure(leanest) <= width) return leanest;
      continue;
    }
    auto said = [&](size_t kept) { return form.before + Shortened(parts->path, starts, kept) + form.after; };
    const size_t least = std::min(form.least_kept, count);
    leanest = said(least);
    if (measure(leanest) > width) continue;
    // The most of the path that fits: the width grows with every character kept.
    size_t fits = least, over = count + 1;
    while (over - fits > 1) {
      const size_t mid = fits + (over - fits) / 2;
      if (measure(said(mid)) <= width) fits = mid;
      else over = mid;
    }
    return said(fits);
  }
  return leanest;
}

LineBesideNote FitBesideNote(std::string_view line, int width, const TextWidth& measure) {
  if (line.empty()) return {.line = {}, .note = kEditedNote};
  constexpr std::string_view kForms[] = {kEditedNote, "Edited (Ctrl+R)", "Edited"};
  // Fitted into no room at all, the line is its leanest form.
  const int least = measure(FitStatusLine(line, 0, measure));
  for (std::string_view note : kForms) {
    const int left = width - measure(note) - kNoteGap;
    if (least <= left) return {.line = FitStatusLine(line, left, measure), .note = note};
  }
  return {.line = FitStatusLine(line, width, measure), .note = {}};
}

}  // namespace view
