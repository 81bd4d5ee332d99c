#include "view/changes_glance.h"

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
  size_t differences = 0;
  for (size_t n = *title + 2; n < count; ++n) {
    const std::string_view at = line(n);
    if (StartsWith(at, "* ")) break;
    if (at == "No differences") glance.lines.push_back(Shown(at));
    if (at.empty() || (at[0] != '-' && at[0] != '+' && at[0] != '~')) continue;
    if (++differences <= kGlanceDifferences) glance.lines.push_back(Shown(at));
  }
  if (differences > kGlanceDifferences) {
    glance.lines.push_back("and " + std::to_string(differences - kGlanceDifferences) +
                           " more: View > Go to Changes (Ctrl+G)");
  }
  return glance;
}

}  // namespace view
