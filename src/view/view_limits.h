// How the report views pace their work and bound what they keep, the same on every system.
#pragma once

#include <cstddef>

namespace view {

/// Lines are found in steps of this many bytes between window events once the first screen
/// shows (the first step smaller, so the first screen comes at once).
inline constexpr size_t kIndexStep = size_t{32} << 20;
inline constexpr size_t kFirstIndexStep = size_t{1} << 20;

/// A find looks at this many bytes of the text (a line counting 16 more) between window events,
/// some milliseconds' work, so that the window answers while it looks through a GiB.
inline constexpr size_t kFindStep = size_t{4} << 20;
inline constexpr size_t kFindLineCost = 16;

/// Laid-out pieces kept for painting again: a few screens' worth, bounded by count and by the
/// characters they hold (a layout takes tens of bytes a character).
inline constexpr size_t kMaxSegments = 512;
inline constexpr size_t kMaxSegmentUnits = size_t{1} << 20;

}  // namespace view
