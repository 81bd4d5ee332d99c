// The answer first: what a report's Changes section says, in a few lines for the top of the
// window, and the line where the section starts. Read from the lines as the view holds them;
// the report itself is never touched.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

/// Differences named in the glance; the rest are counted.
inline constexpr size_t kGlanceDifferences = 5;
/// A line of the glance is cut after about this many bytes.
inline constexpr size_t kGlanceLineBytes = 200;
/// The glance is looked for in the report's head alone: Changes comes before the input.
inline constexpr size_t kGlanceHeadBytes = size_t{64} << 20;

struct ChangesGlance {
  size_t line = 0;                 // the section's title, "* Changes:"
  std::vector<std::string> lines;  // in UTF-8 as the view shows them (control pictures, U+FFFD)
  bool operator==(const ChangesGlance&) const = default;
};

/// The Changes section among count lines (line(n) without its break): its "Compared with:"
/// line, kGlanceDifferences differences (or "No differences"; the first of each group before
/// the second of any, shown in the section's order) and how many more follow. The section is the last title line "* Changes:" followed by "Compared with: "
/// before the input's title, so an environment entry reading like a title is passed over.
/// nullopt when there is none.
std::optional<ChangesGlance> GlanceAtChanges(size_t count, const std::function<std::string_view(size_t)>& line);

}  // namespace view
