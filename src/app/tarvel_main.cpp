#include "app/tarvel_main.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/report_view.h"
#include "config/config.h"
#include "report/output_sinks.h"
#include "report/report_run.h"

namespace {

constexpr int kDefaultLeft = 200;
constexpr int kDefaultTop = 100;
constexpr int kDefaultWidth = 470;
constexpr int kDefaultHeight = 470;
constexpr char kCaption[] = "Tarvel - Lumedra - V0.2 - Copyright (c) 2026 Lumedra";
constexpr char kApplicationTitle[] = "Tarvel V0.2";

// How long a window manager may take to answer the frame request before the window is shown
// anyway and corrected once its frame turns up.
constexpr std::chrono::milliseconds kFrameRequestTimeout{500};
constexpr int kFrameCheckInterval = 10;  // ms
constexpr int kFrameChecks = 200;

// By the glyphs themselves: some monospace fonts (Noto Sans Mono) don't carry the fixed-pitch
// flag that QFontInfo::fixedPitch() goes by.
bool Monospaced(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

QFont ReportFont() {
  QFont font("Courier New");
  font.setPointSize(10);
  font.setStyleHint(QFont::TypeWriter);
  if (!Monospaced(font)) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  return font;
}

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

QMargins Scaled(const QMargins& native, qreal ratio) {
  if (ratio == 1.0) return native;
  auto scale = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
  return QMargins(scale(native.left()), scale(native.top()), scale(native.right()), scale(native.bottom()));
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
  setObjectName("MainForm");
  setWindowIcon(QIcon(":/tarvel.png"));

  // Wraps at its width, takes no tabs (Tab leaves it for the button), edits stay in it.
  LogMemo = new ReportView(this);
  LogMemo->setObjectName("LogMemo");
  LogMemo->setFont(ReportFont());
  LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(41);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);

  B_Exit = new QPushButton("E&xit", Panel1);
  B_Exit->setObjectName("B_Exit");
  B_Exit->setGeometry(8, 8, 75, 25);
  B_Exit->setAutoDefault(false);
  B_Exit->setDefault(false);
  B_Exit->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(LogMemo);
  layout->addWidget(Panel1);
  setTabOrder(B_Exit, LogMemo);
  B_Exit->setFocus(Qt::OtherFocusReason);

  StartTimer = new QTimer(this);
  StartTimer->setObjectName("StartTimer");
  StartTimer->setSingleShot(true);
  StartTimer->setInterval(10);

  frame_timer_ = new QTimer(this);
  frame_timer_->setInterval(kFrameCheckInterval);

  connect(B_Exit, &QPushButton::clicked, this, &TMainForm::B_ExitClick);
  connect(StartTimer, &QTimer::timeout, this, &TMainForm::StartTimerTimer);
  connect(frame_timer_, &QTimer::timeout, this, &TMainForm::CheckFrame);

  FormCreate();
}

void TMainForm::FormCreate() {
  FOutputPrefix = ComputeOutputPrefix();
  LoadConfig();
  ReadWindowPos(requested_, kDefaultLeft, kDefaultTop, kDefaultWidth, kDefaultHeight);
  // The placement itself waits for the first showing, when the frame can be learnt.
  resize(std::max(1, requested_.Width), std::max(1, requested_.Height));
  setWindowTitle(kCaption);
  // The desktop's name for the program (WM_CLASS) comes from here; a display name would be
  // appended to every window title.
  QCoreApplication::setApplicationName(kApplicationTitle);
  StartTimer->start();
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  // The native window exists now but is not mapped yet.
  PlaceAtFirstShow();
}

void TMainForm::PlaceAtFirstShow() {
  const QSize outer(std::max(1, requested_.Width), std::max(1, requested_.Height));
  QPoint top_left;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    top_left = {area.x() + std::max(0, (area.width() - outer.width()) / 2),
                area.y() + std::max(0, (area.height() - outer.height()) / 2)};
  }
  placed_outer_ = QRect(top_left, outer);

  std::optional<QMargins> frame;
  QWindow* window = windowHandle();
  if (xcb_connection_t* connection = QtXcbConnection()) {
    // What Qt has set on the window so far (decorations, type) must reach the server first.
    xcb_flush(connection);
    if (std::optional<QMargins> native = AskFrameExtents(static_cast<xcb_window_t>(winId()))) {
      frame = Scaled(*native, window ? window->devicePixelRatio() : 1.0);
    }
  } else {
    // Other platforms draw their frame themselves and know it already, or have none.
    frame = window ? window->frameMargins() : QMargins();
  }
  placed_frame_ = frame.value_or(QMargins());

  // A moved top-level is positioned by its client area (static gravity); with the frame known,
  // the frame lands exactly on the outer bounds.
  QRect inner = placed_outer_.marginsRemoved(placed_frame_);
  inner.setSize(inner.size().expandedTo(QSize(1, 1)));
  setGeometry(inner);
  if (!frame) {
    // Shown as if frameless; corrected once, as soon as the frame can be measured.
    last_frame_.reset();
    frame_checks_left_ = kFrameChecks;
    frame_timer_->start();
  }
}

void TMainForm::CheckFrame() {
  std::optional<QMargins> frame;
  if (xcb_connection_t* connection = QtXcbConnection()) {
    frame = MeasureFrame(connection, static_cast<xcb_window_t>(winId()));
    if (frame) frame = Scaled(*frame, windowHandle() ? windowHandle()->devicePixelRatio() : 1.0);
  }
  // Settled once the same frame is measured twice running, not while it is being built.
  if (!frame || frame != last_frame_) {
    last_frame_ = frame;
    if (--frame_checks_left_ <= 0) frame_timer_->stop();
    return;
  }
  frame_timer_->stop();
  if (*frame != placed_frame_ && windowState() == Qt::WindowNoState) {
    placed_frame_ = *frame;
    QRect inner = placed_outer_.marginsRemoved(*frame);
    inner.setSize(inner.size().expandedTo(QSize(1, 1)));
    setGeometry(inner);
  }
}

TWindowBounds TMainForm::OuterBounds() const {
  // The native window's own account: its frame is re-read whenever the window manager changed it.
  const QRect frame = windowHandle() ? windowHandle()->frameGeometry() : frameGeometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void TMainForm::StartTimerTimer() {
  StartTimer->stop();
  DoTheWork();
}

void TMainForm::DoTheWork() {
  bool busy = false;
  ReportDisplay display;
  display.show_shared_text = [this](std::shared_ptr<const void> storage, std::string_view report) {
    LogMemo->SetReport(std::move(storage), report);
  };
  display.set_busy = [&busy](bool on) {
    if (on == busy) return;
    busy = on;
    if (on) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  };
  // exit() rather than quit(): quit() would close the window and so store its placement.
  display.terminate = [] { QCoreApplication::exit(0); };
  try {
    RunReport(Config, FOutputPrefix, display);
  } catch (...) {
    // Nothing may leave through Qt's event dispatch; the report simply stays incomplete.
  }
  if (busy) QApplication::restoreOverrideCursor();
}

void TMainForm::B_ExitClick() { close(); }

void TMainForm::FormClose() {
  try {
    if (Config.SaveWindowPos) WriteWindowPos(OuterBounds());
  } catch (...) {
    // Placement not stored; closing goes on.
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The focused button also answers Enter and its accelerator letter without Alt, so that a
  // quick look at the report ends with a single key.
  if (watched == B_Exit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_X)) {
      B_Exit->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
