#include "app/frame_placement.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>

#include <QGuiApplication>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/display_server_frame.h"

namespace {

// How long a window manager may take to answer the frame request before the window is shown
// anyway and corrected once its frame turns up.
constexpr std::chrono::milliseconds kFrameRequestTimeout{500};
constexpr int kFrameCheckInterval = 10;  // ms
constexpr int kFrameChecks = 200;

xcb_connection_t* QtXcbConnection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  // The offscreen platform answers as X11 too, without a connection.
  return x11 != nullptr ? x11->connection() : nullptr;
}

uint32_t NativeWindow(const QWidget* window) { return static_cast<uint32_t>(window->winId()); }

// The server's pixels in the window's own.
QMargins Scaled(const platform::FrameExtents& native, const QWidget* window) {
  const qreal ratio = window->windowHandle() ? window->windowHandle()->devicePixelRatio() : 1.0;
  auto scale = [ratio](int v) { return ratio == 1.0 ? v : static_cast<int>(std::lround(v / ratio)); };
  return QMargins(scale(native.left), scale(native.top), scale(native.right), scale(native.bottom));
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
      if (auto native = platform::MeasureFrame(connection, NativeWindow(window_))) frame = Scaled(*native, window_);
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
    platform::FlushRequests(connection);
    if (auto native = platform::AskFrameExtents(NativeWindow(window), kFrameRequestTimeout)) {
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
