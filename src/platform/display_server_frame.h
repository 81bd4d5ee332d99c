// The frame an X window manager draws around a top-level window, asked of the X server.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

typedef struct xcb_connection_t xcb_connection_t;

namespace platform {

struct FrameExtents {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

/// The frame the window manager will draw around window, asked before the window is mapped
/// with _NET_REQUEST_FRAME_EXTENTS, waiting at most bound for the answer. Zero when no window
/// manager runs; nothing when one runs that can't tell in time. Uses a connection of its own to
/// the X server on DISPLAY, so that the answer can be waited for without taking events away
/// from the GUI library's connection.
std::optional<FrameExtents> AskFrameExtents(uint32_t window, std::chrono::milliseconds bound);

/// The frame around window as it stands, in the server's pixels, read over connection: the
/// window manager's _NET_FRAME_EXTENTS, else what its reparenting shows. Nothing while the
/// window is still a child of the root.
std::optional<FrameExtents> MeasureFrame(xcb_connection_t* connection, uint32_t window);

/// Sends what connection holds back to the server.
void FlushRequests(xcb_connection_t* connection);

}  // namespace platform
