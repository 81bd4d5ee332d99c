#include "app/frame_placement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// How long a window manager may take to answer the frame request before the window is shown
// anyway and corrected once its frame turns up.
constexpr std::chrono::milliseconds kFrameRequestTimeout{500};
constexpr int kFrameCheckInterval = 10;  // ms
constexpr int kFrameChecks = 200;

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> Reply(T* reply) {
  return XcbReply<T>(reply, &std::free);
}

xcb_atom_t InternAtom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
  auto reply = Reply(xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* connection, const std::string& name) {
  return xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
}

// The first 32-bit values of a property, empty when it is missing or of another type.
std::vector<uint32_t> ReadCardinals(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property, xcb_atom_t type, uint32_t count) {
  auto reply = Reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr));
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// _NET_FRAME_EXTENTS of window, stored as left, right, top, bottom.
std::optional<QMargins> ReadFrameExtents(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t extents) {
  std::vector<uint32_t> v = ReadCardinals(connection, window, extents, XCB_ATOM_CARDINAL, 4);
  if (v.size() != 4) return std::nullopt;
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                  static_cast<int>(v[3]));
}

// The frame an X window manager will draw around window, asked before the window is mapped
// with _NET_REQUEST_FRAME_EXTENTS. Zero when no window manager runs; nothing when one runs
// that can't tell in time. Uses a connection of its own so that the answer can be waited
// for without taking events away from Qt.
std::optional<QMargins> AskFrameExtents(xcb_window_t window) {
  int screen_number = 0;
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owner(
      xcb_connect(nullptr, &screen_number), &xcb_disconnect);
  xcb_connection_t* connection = owner.get();
  if (xcb_connection_has_error(connection)) return std::nullopt;

  auto geometry = Reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  if (!geometry) return std::nullopt;
  const xcb_window_t root = geometry->root;
  int root_number = 0;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
    if (it.data->root == root) break;
    ++root_number;
  }

  auto check_cookie = AskAtom(connection, "_NET_SUPPORTING_WM_CHECK");
  auto supported_cookie = AskAtom(connection, "_NET_SUPPORTED");
  auto request_cookie = AskAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  auto extents_cookie = AskAtom(connection, "_NET_FRAME_EXTENTS");
  auto selection_cookie = AskAtom(connection, "WM_S" + std::to_string(root_number));
  const xcb_atom_t check = InternAtom(connection, check_cookie);
  const xcb_atom_t supported = InternAtom(connection, supported_cookie);
  const xcb_atom_t request = InternAtom(connection, request_cookie);
  const xcb_atom_t extents = InternAtom(connection, extents_cookie);
  const xcb_atom_t selection = InternAtom(connection, selection_cookie);
  if (!check || !supported || !request || !extents || !selection) return std::nullopt;

  // A window manager announces itself by its EWMH check window, or at least by owning the
  // ICCCM manager selection; with neither, nothing will frame the window.
  bool ewmh = false;
  std::vector<uint32_t> check_window = ReadCardinals(connection, root, check, XCB_ATOM_WINDOW, 1);
  if (!check_window.empty()) {
    std::vector<uint32_t> self = ReadCardinals(connection, check_window[0], check, XCB_ATOM_WINDOW, 1);
    ewmh = !self.empty() && self[0] == check_window[0];
  }
  auto owner_reply = Reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr));
  const bool icccm = owner_reply && owner_reply->owner != XCB_WINDOW_NONE;
  if (!ewmh && !icccm) return QMargins();
  if (!ewmh) return std::nullopt;
  std::vector<uint32_t> features = ReadCardinals(connection, root, supported, XCB_ATOM_ATOM, 4096);
  if (std::find(features.begin(), features.end(), request) == features.end()) return std::nullopt;

  // Event masks are per client: this one sees the property change, Qt's stays as it was.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);

  const auto deadline = std::chrono::steady_clock::now() + kFrameRequestTimeout;
  for (;;) {
    while (auto event = Reply(xcb_poll_for_event(connection))) {
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (change->window == window && change->atom == extents) {
        if (auto answer = ReadFrameExtents(connection, window, extents)) return answer;
      }
    }
    if (xcb_connection_has_error(connection)) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ReadFrameExtents(connection, window, extents);
    pollfd waiter{xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&waiter, 1, static_cast<int>(left.count()));
  }
}

// The frame around window as it stands: the window manager's _NET_FRAME_EXTENTS, else what
// its reparenting shows. Nothing while the window is still a child of the root. Measured on
// the server: Qt's own frameMargins() is garbage until the window has been reparented.
std::optional<QMargins> MeasureFrame(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_atom_t extents = InternAtom(connection, AskAtom(connection, "_NET_FRAME_EXTENTS"));
  if (extents != XCB_ATOM_NONE) {
    if (auto margins = ReadFrameExtents(connection, window, extents)) return margins;
  }
  xcb_window_t top = window;
  for (int depth = 0;; ++depth) {
    auto tree = Reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr));
    if (!tree || depth > 16) return std::nullopt;
    if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
    top = tree->parent;
  }
  if (top == window) return std::nullopt;
  auto outer = Reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, top), nullptr));
  auto inner = Reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  auto offset = Reply(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, top, 0, 0), nullptr));
  if (!outer || !inner || !offset) return std::nullopt;
  const int border = outer->border_width;
  return QMargins(offset->dst_x + border, offset->dst_y + border,
                  outer->width + border - offset->dst_x - inner->width,
                  outer->height + border - offset->dst_y - inner->height);
}

xcb_connection_t* QtXcbConnection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  // The offscreen platform answers as X11 too, without a connection.
  return x11 != nullptr ? x11->connection() : nullptr;
}


QMargins Scaled(const QMargins& native, const QWidget* window) {
  const qreal ratio = window->windowHandle() ? window->windowHandle()->devicePixelRatio() : 1.0;
  if (ratio == 1.0) return native;
  auto scale = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
  return QMargins(scale(native.left()), scale(native.top()), scale(native.right()), scale(native.bottom()));
}

void SetOuterGeometry(QWidget* window, const QRect& outer, const QMargins& frame) {
  // A moved top-level is positioned by its client area (static gravity); with the frame known,
  // the frame lands exactly on the outer bounds.
  QRect inner = outer.marginsRemoved(frame);
  // Never below the window's least size; a window raised to it grows about the same centre.
  const QSize least = window->minimumSize().expandedTo(QSize(1, 1));
  const QSize raised = inner.size().expandedTo(least);
  inner.translate((inner.width() - raised.width()) / 2, (inner.height() - raised.height()) / 2);
  inner.setSize(raised);
  window->setGeometry(inner);
}

// Watches a window shown before its frame was known, and places it again once the frame
// has settled; gives up after a while. Owned by the window.
class FrameCorrection : public QObject {
 public:
  FrameCorrection(QWidget* window, const QRect& outer) : QObject(window), window_(window), outer_(outer) {
    connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
    timer_.start(kFrameCheckInterval);
  }

 private:
  void Check() {
    std::optional<QMargins> frame;
    if (xcb_connection_t* connection = QtXcbConnection()) {
      frame = MeasureFrame(connection, static_cast<xcb_window_t>(window_->winId()));
      if (frame) frame = Scaled(*frame, window_);
    }
    // Settled once the same frame is measured twice running, not while it is being built.
    if (!frame || frame != last_frame_) {
      last_frame_ = frame;
      if (--checks_left_ <= 0) deleteLater();
      return;
    }
    timer_.stop();
    if (!frame->isNull() && window_->windowState() == Qt::WindowNoState) SetOuterGeometry(window_, outer_, *frame);
    deleteLater();
  }

  QWidget* window_;
  QRect outer_;
  QTimer timer_;
  std::optional<QMargins> last_frame_;
  int checks_left_ = kFrameChecks;
};

}  // namespace

void PlaceByOuterBounds(QWidget* window, const QRect& outer) {
  std::optional<QMargins> frame;
  if (xcb_connection_t* connection = QtXcbConnection()) {
    // What Qt has set on the window so far (decorations, type) must reach the server first.
    xcb_flush(connection);
    if (std::optional<QMargins> native = AskFrameExtents(static_cast<xcb_window_t>(window->winId()))) {
      frame = Scaled(*native, window);
    }
  } else {
    // Other platforms draw their frame themselves and know it already, or have none.
    frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
  }
  SetOuterGeometry(window, outer, frame.value_or(QMargins()));
  // Shown as if frameless; corrected once, as soon as the frame can be measured.
  if (!frame) new FrameCorrection(window, outer);
}

QRect OuterBounds(const QWidget* window) {
  // The native window's own account: its frame is re-read whenever the window manager changed it.
  return window->windowHandle() ? window->windowHandle()->frameGeometry() : window->frameGeometry();
}
