#include "view/changes_glance.h"

#include <algorithm>

#include "text/utf8_sequence.h"
#include "view/shown_text.h"

namespace view {

namespace {

bool StartsWith(std::string_view line, std::string_view start) { return line.substr(0, start.size()) == start; }

// As the view shows it, cut at a character's start when long.
std::string Shown(std::string_view line) {
  std::string out;
  if (line.size() > kGlanceLineBytes) {
    size_t cut = 0;
    for (size_t next = 0; next <= kGlanceLineBytes; next = text::NextCharacter(line, cut)) cut = next;
    AppendShownUtf8To(line.substr(0, cut), out);
    out += "\xE2\x80\xA6";  // …
    return out;
  }
  AppendShownUtf8To(line, out);
  return out;
}

}  // namespace

std::optional<ChangesGlance> GlanceAtChanges(size_t count, const std::function<std::string_view(size_t)>& line) {
  std::optional<size_t> title;
  for (size_t n = 0; n + 1 < count; ++n) {
    const std::string_view at = line(n);
    if (at == "* StdIn:" && title) break;
    if (at == "* Changes:" && StartsWith(line(n + 1), "Compared with: ")) title = n;
  }
  if (!title) return std::nullopt;
  ChangesGlance glance{*title, {Shown(line(*title + 1))}};
  // Each difference with its group (the lines under one heading) and its place in the group:
  // the first of every group are named before the second of any, so the glance tells where
  // the launches differ, not only the first group's details.
  struct Difference {
    size_t line;
    size_t rank;
  };
  std::vector<Difference> differences;
  size_t in_group = 0;
  for (size_t n = *title + 2; n < count; ++n) {
    const std::string_view at = line(n);
    if (StartsWith(at, "* ")) break;
    if (at == "No differences") glance.lines.push_back(Shown(at));
    if (at.empty() || (at[0] != '-' && at[0] != '+' && at[0] != '~')) {
      in_group = 0;
      continue;
    }
    differences.push_back({n, in_group++});
  }
  std::vector<Difference> named = differences;
  std::stable_sort(named.begin(), named.end(), [](const Difference& a, const Difference& b) { return a.rank < b.rank; });
  if (named.size() > kGlanceDifferences) named.resize(kGlanceDifferences);
  std::sort(named.begin(), named.end(), [](const Difference& a, const Difference& b) { return a.line < b.line; });
  for (const Difference& d : named) glance.lines.push_back(Shown(line(d.line)));
  if (differences.size() > kGlanceDifferences) {
    glance.lines.push_back("and " + std::to_string(differences.size() - kGlanceDifferences) +
                           " more: View > Go to Changes (Ctrl+G)");
  }
  return glance;
}

}  // namespace view
